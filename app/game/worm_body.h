// The worm drawn as one body: each frame a mesh along its path (board/worm_pose.h), made of the
// skin's own pieces. An outline strip runs beneath the whole body, the body's straight pieces are
// laid along the path over it (one per segment, in the segment's shade, so the dark and light
// bands count the segments), the tail picture is bent along the last segment as its rounded cap,
// and the head picture sits at the front. The segments' own pictures are not drawn: their
// animators still choose each piece (shade, tail growth, the head's idle, eat and die states),
// and the mesh wears what they chose. While the worm crawls into the exit, the part inside is not
// drawn and the portal's disc is drawn over the body's end.
//
// The pose is read off the board's cells and the worm controller's record of the engine's phases
// (board::PoseOf), never off the segments' transforms; while neither it nor the pictures the
// segments wear change, the mesh is kept as it was.
#pragma once

#include <optional>
#include <vector>

#include "board/worm_pose.h"
#include "platform/ui/ui.h"

class WormBody : public platform::Mesh {
  public:
    // Picture units of the 128-unit cell: half the fill's width and the outline's.
    static constexpr float kFillHalf = 41, kOutlineHalf = 47;

    void Awake() override;
    void Refresh() override;
    const board::WormPose* Pose() const { return pose_ ? &*pose_ : nullptr; }
    // Whether the head's face was drawn in the last refresh.
    bool FaceShown() const { return faceShown_; }
    // How many times the mesh was made: a refresh with nothing changed keeps it.
    int64_t Builds() const { return builds_; }

  private:
    void Build(const board::WormPose& pose);
    void PlaceDisc(bool crawling);
    platform::Sprite Straight(const platform::Sprite& piece);

    struct CutPoint {
        platform::Vec2 left, right;            // the strip's two sides
        platform::Vec2 innerLeft, innerRight;  // the inner edges of its side bands
        platform::Vec2 ahead;                  // the way to the head there
        float x;                               // across the picture's length
    };
    std::vector<CutPoint> cuts_;  // scratch of one strip
    std::vector<float> places_;
    std::optional<board::WormPose> pose_;
    // What the mesh was last made of: the worm controller and its record, the cells, the step's
    // progress, the pictures and the head's flip.
    struct Made {
        const void* worm = nullptr;
        uint64_t revision = 0;
        int build = -1;
        std::vector<rules::Cell> cells;
        float progress = -1, cell = 0;
        platform::Vec2 origin;
        std::vector<uint64_t> pictures;
        bool flipped = false;
        bool operator==(const Made&) const = default;
    };
    Made made_;
    int64_t builds_ = 0;
    platform::Ref<platform::GameObject> disc_;
    std::vector<std::pair<uint64_t, platform::Sprite>> straight_;
    bool faceShown_ = false;
};
