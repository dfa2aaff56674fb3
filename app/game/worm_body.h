// The worm drawn as one body: each frame a mesh along its path (board/worm_pose.h), made of the
// skin's own pieces. An outline strip runs beneath the whole body, the body's straight pieces are
// laid along the path over it (one per segment, in the segment's shade, so the dark and light
// bands count the segments), the tail picture is bent along the last segment as its rounded cap,
// and the head picture sits at the front. The segments' own pictures are not drawn: their
// animators still choose each piece (shade, tail growth, the head's idle, eat and die states),
// and the mesh wears what they chose. While the worm crawls into the exit, the part inside is not
// drawn and the portal's disc is drawn over the body's end.
#pragma once

#include <optional>
#include <vector>

#include "board/worm_pose.h"
#include "platform/ui/ui.h"

// Where the drawing learns of the worm's motion: the step under way and when it began.
class WormMotion {
  public:
    virtual ~WormMotion() = default;
    // The step at game time now (seconds), with the exit's cell while the worm crawls into it.
    virtual board::WormStep StepAt(double now) = 0;
    virtual std::optional<platform::Vec2> Swallow() const = 0;
};

// The motion read off the board: a change of the worm's cells is a step, and the time since it
// began is the way the head's glide has come, at the glide speed (the glides time the rules'
// waits, so the drawing keeps to them whatever order the frame's steps ran in).
class BoardCellMotion : public WormMotion {
  public:
    // Takes note of a change of the cells; called every frame, drawn or not.
    void Observe();
    board::WormStep StepAt(double now) override;
    std::optional<platform::Vec2> Swallow() const override { return swallow_; }
    // The worm's cells in board units (a crawling worm's cells are the exit's local ones), and
    // the offset from the segments' parent to the board.
    static std::vector<platform::Vec2> BoardCells(platform::Vec2* offset = nullptr);

  private:
    board::WormStep step_;
    std::optional<platform::Vec2> trailAfter_;  // where the current step leaves the trail
    int build_ = -1;
    std::optional<platform::Vec2> swallow_;
};

class WormBody : public platform::Mesh {
  public:
    // Picture units of the 128-unit cell: half the fill's width and the outline's.
    static constexpr float kFillHalf = 41, kOutlineHalf = 47;

    void Awake() override;
    void Update() override { motion_.Observe(); }
    void Refresh() override;
    const board::WormPose* Pose() const { return pose_ ? &*pose_ : nullptr; }
    // Whether the head's face was drawn in the last refresh.
    bool FaceShown() const { return faceShown_; }

  private:
    void Build(const board::WormPose& pose);
    platform::Sprite Straight(const platform::Sprite& piece);

    struct CutPoint {
        platform::Vec2 left, right;            // the strip's two sides
        platform::Vec2 innerLeft, innerRight;  // the inner edges of its side bands
        platform::Vec2 ahead;                  // the way to the head there
        float x;                               // across the picture's length
    };
    std::vector<CutPoint> cuts_;  // scratch of one strip
    std::vector<float> places_;
    BoardCellMotion motion_;
    std::optional<board::WormPose> pose_;
    platform::Ref<platform::GameObject> disc_;
    std::vector<std::pair<uint64_t, platform::Sprite>> straight_;
    bool faceShown_ = false;
};
