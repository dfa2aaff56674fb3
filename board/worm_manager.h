// The worm controller: the worm as parallel lists of cells and segments (head first), its moves,
// the gravity step after every move, eating, hazards, the exit and the body's poses.
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "board/worm_phases.h"
#include "platform/core/object.h"
#include "platform/time/routine.h"
#include "rules/rules.h"

class PartManager;

enum class DirectionWorm { Up = 0, Down = 1, Left = 2, Right = 3 };

class WormManager : public platform::Component {
  public:
    enum class StateWorm { Idle = 0, Eat = 1, Die = 2, HaMom = 3 };

    WormManager();
    static WormManager* instance;

    // ---- settings
    // Set from assets/settings.json, where each tuning value is written once.
    float speedMove = 0;  // glide speed, board units per second
    float sizePart = 0;   // cell pitch; equals the builder's cell size (refused at the start if not)

    // ---- state
    std::vector<platform::Vec2> listPosPartWorm;
    std::vector<platform::Ref<PartManager>> listPartWorm;
    platform::Vec2 dir{};
    platform::Vec2 savePosPartLast{};
    std::vector<platform::Ref<platform::GameObject>> listPartCuverd;
    float timeMove = 0;
    platform::Vec3 toRotation{};
    // The support list of the latest gravity step: absent until the first one since the start,
    // and never cleared between levels.
    std::optional<std::vector<int>> listDistanceDown;
    std::vector<int> listEnoughDistanceFinish;
    int countPartFinish = 0;
    // The latest phases the engine played on the worm, with their start times: what the drawing
    // of the body reads (the segments' transforms are the glides', not the drawing's).
    board::WormPhases phases;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

    void CreateWorm();
    void ResetWorm();
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    // Arrow keys and WASD pressed this frame (a pad's d-pad arrives as arrows), tested right,
    // left, up, down; they steer only while the board is in front (IsBoardInFront).
    void ControlWorm();
    // A move by key, pad or swipe. Moves made while the worm is busy (or while earlier ones still
    // wait) queue in the order made, up to kMoveQueueCapacity, and each is played through the
    // same move step once the worm takes moves again; one the rules refuse is dropped and the
    // next tried. A new board, another screen, the end of play or an undo empties the queue. The
    // on-screen arrows (MoveLeft and the others) drop a press while the worm is busy.
    void RequestMove(rules::Move move);
    static constexpr size_t kMoveQueueCapacity = 64;
    size_t QueuedMoves() const { return queuedMoves_.size(); }
    bool HasKeptMove() const { return !queuedMoves_.empty(); }
    void ClearQueuedMoves() { queuedMoves_.clear(); }
    // The gameplay screen is the panel shown and nothing lies over it: no ad, gem lock, popup or
    // result screen would take a press in its middle. Keys, pads and swipes steer only then; the
    // on-screen controls need no such test, since a cover takes their presses.
    bool IsBoardInFront() const;

    void DelayFall();
    void EventFall();
    void DelayPlaySoundDrop();

    void EatApple();
    // The landing's hazard test (rules::LandingStep), and the death it brings.
    void CheckCollisionThorn();
    // The exit rule on the board as it stands (rules::ExitRuleHolds); listEnoughDistanceFinish
    // mirrors its count of cells down to a rest, 1 for a segment lying directly on one.
    bool CheckEnoughDistanceFinish();

    void RotatePart();
    void CheckDirRotate(int _indexPartTop, int _indexPartMid, int _indexPartBot);
    static float GetAngleFromVector(platform::Vec2 _dir);
    void ChangeImagePart();
    void DelayChangeImagePart();
    void ChangeAniHeadWorm(StateWorm _state);

    // The unit vector of a move, in board directions.
    static platform::Vec2 UnitOf(rules::Move move);

    bool IsCrawling() const { return isCrawling_; }
    // The worm has died (or dropped out) and the lose screen is still to come.
    bool LoseCardDue() const { return loseCardDue_; }
    bool CheckPartCanMove() const;

  private:
    // A move (a unit vector of UnitOf) asked of the engine, or a crawl step into the exit.
    void MoveWorm(platform::Vec2 _distance);
    bool CanMove(rules::Move _dir) const;
    bool CanMoveHaveStoneFoward(rules::Move _dir) const;
    // The hazard test's death: the clip, the head's pose and the lose screen after 2 s.
    void DieOnHazard();
    platform::Routine FinishLevel();
    platform::Routine ShowWinLoseGame(bool _isWin, float _timeDelay);
    platform::GameObject* Segment(size_t i) const;
    bool isCrawling_ = false;
    bool loseCardDue_ = false;
    int64_t pictureUpdateFrame_ = -1;  // the frame whose pose last scheduled the picture update
    // The board build and the screen change a queued move was made on.
    std::pair<int, int> ScreenMark() const;
    void DropStaleMoves();
    void PlayKeptMove();
    struct QueuedMove {
        rules::Move move;
        std::pair<int, int> madeOn;
    };
    std::deque<QueuedMove> queuedMoves_;
};
