// The board builder: turns the current level's record into scene objects, keeps the board
// registry through which the board rules see walls, apples, stones, thorns, gears and the exit,
// and runs a level's lifecycle (build, clear, rebuild). It also holds the hint guide and the gem
// counter.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "levels/chapters.h"
#include "levels/data_map.h"
#include "levels/undo_history.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "rules/board.h"
#include "rules/rules.h"
#include "shop/data_shop.h"

class Stone;

class MapManager : public platform::Component {
  public:
    MapManager();
    static MapManager* instance;

    // ---- scene settings
    platform::Ref<platform::GameObject> GamePlay;     // the board root
    platform::Ref<platform::GameObject> imgItemHint;  // the hint marker; its parent slides with the board
    platform::Template prfWorm, prfHeadWorm, prfWall, prfApple, prfFinish, prfStone, prfThorn, prfGear;
    // The piece of each fixed kind without a template above, by cell code: a plain cell showing the
    // kind's art (rules::kKinds), so that a kind added to the table is placed with nothing added here.
    std::array<platform::Template, rules::kBrickCount + 1> prfKinds;
    std::string txtDataMap;  // the level text
    float sizeBrick = 0;     // the cell size, set from assets/settings.json
    platform::Sprite sprGround, sprGroundKep, sprApple;
    int allLevel = 0;  // the levels offered, set from assets/settings.json
    platform::Ref<platform::Text> txtGemGame;
    platform::Ref<platform::GameObject> targetGem;
    DataShop datashop;

    // ---- the level table
    std::vector<DataMap> dataMaps;
    std::vector<LevelChapter> chapters;  // the offered levels' chapters; none for a level text of one's own

    // ---- the board the rules decide on (rules/board.h): every push, fall, bite, death and win is
    // the engine's, asked by the board components at their times. The registry lists below and the
    // worm's lists are its mirrors, written by the scene as it plays each phase's events.
    rules::Board board;
    // Whether the mirrors are checked against the board after every phase (debug builds and tests):
    // a difference is a fault of the scene, logged and stopped at once.
    static bool checkMirrors;
    void CheckMirrors(const char* phase) const;
    // The board position of a cell: the builder's placement, also the mirrors' values.
    platform::Vec2 PositionOf(rules::Cell cell) const;
    // The stones pass being played: each stone's fall in it, found by the stone's id.
    std::vector<rules::StoneFall> stonesPass;
    const rules::StoneFall* FallOf(int stoneId) const;

    // ---- registry
    std::vector<platform::Vec2> listVectorMap;
    std::vector<platform::Ref<platform::GameObject>> transformApple;
    std::vector<platform::Vec2> posApple;
    std::vector<platform::Ref<Stone>> listStone;
    std::vector<platform::Vec2> listPosStone;
    std::vector<platform::Vec2> listPosThorn;
    std::vector<platform::Vec2> listPosGear;
    platform::Ref<platform::GameObject> finishGame;
    bool isGamePlay = false;
    bool isHint = false;

    // The stones' fall callbacks, called in the order the stones subscribed.
    struct FallCallbacks {
        void Add(const Stone* owner, std::function<void()> fn);
        void Remove(const Stone* owner);
        void Invoke() const;
        bool Empty() const { return entries.empty(); }
        size_t Size() const { return entries.size(); }
        std::vector<std::pair<const Stone*, std::function<void()>>> entries;
    } checkStoneMoveDown;

    // ---- operations
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ReadDataMap();
    platform::Vec2 ParseVector(float x, float y) const;
    void ResetMap();
    void CreateFromData();
    void ReplayGame();
    void BtnReplayInGame();
    void DelayReplay();

    // ---- undo
    // The state before every accepted move; cleared by every build of a board.
    UndoHistory undo;
    // Records the board before an accepted move and counts the move.
    void RecordMove();
    // The gameplay screen's undo: the board goes back to the state before the last move, also
    // while that move glides or falls and after a death until the lose card shows; nothing once
    // the crawl into the exit has begun.
    void EventUndo();
    // Puts the board back as the last record holds it, at once (no slide-in), with gameplay on
    // and the gameplay screen shown. False when there is no record.
    bool RestoreLastMove();
    // Moves made in this attempt: counted by every accepted move, taken back by an undo.
    int MovesMade() const { return movesMade_; }

    // ---- progress
    // A level's name for the player: "Level 7", or "Bonus" for the extra record after the last
    // offered level (index allLevel), which the level selection does not list. With the total:
    // "Level 7 / 60".
    std::string LevelTitle(int index, bool withTotal = false) const;
    // The extra record after the last offered level (a table that offers none has no bonus).
    bool IsBonus(int index) const;
    // The length of a level's stored solution (its hint list); 0 when it has none.
    int ShortestMoves(int index) const;
    // The fewest moves the player has won a level in, under "BestMoves" and the index; 0: none yet.
    static int BestMoves(int index);
    // At a win: keeps this attempt's moves when they beat the stored best (or none is stored).
    void SaveBestMoves();

    // The hint guide after a move: _pos is the head's cell right after it (unused for the first step).
    void HintGame(rules::Cell _pos);
    void EventHintGame();
    void UpdateGem(bool _isPlus, int _gem);
    void OpenShop();

    // What stands in a board cell, as the engine's board has it.
    rules::Things ThingsAt(rules::Cell cell) const { return board.ThingsAt(cell); }

    // The record that a build of LevelNow uses: LevelNow itself when the table holds it, else the
    // nearest end of the table (a damaged store or a short table). Null with an empty table.
    const DataMap* CurrentMap() const;
    int CurrentMapIndex() const;
    // The board level number of the last build, for views that follow the board.
    int BuildCount() const { return buildCount_; }
    // Called once a board is built or put back by an undo, in the same step: the board's
    // presentation (its fit, ground edges and top bar) follows at once, also in a frame whose
    // per-frame steps have already run.
    std::function<void()> onBoardBuilt;
    // The level index of the board built last (-1 before the first build, and for a daily board).
    int BuiltIndex() const { return builtIndex_; }
    // The record of the board built last (a daily board's too); null before the first build.
    const DataMap* BuiltMap() const;
    // The name of that board for the top bar: "Level 7 / 60", "Bonus", "Daily 3 Jan".
    std::string BuiltTitle(bool withTotal = true) const;
    // The length of that board's stored solution; 0 when it has none.
    int BuiltShortest() const;
    int countHint = 0;

  private:
    // One thing to place on the board: its kind and its cell.
    struct Piece {
        rules::Brick kind;
        rules::Cell cell;
    };
    // Makes the pieces' objects under the board root, builds the engine's board from them (the
    // carried support list and the heading are the worm's) and fills the registry and the worm's
    // lists as its mirrors.
    void PlacePieces(const std::vector<Piece>& pieces);
    BoardRecord RecordBoard() const;
    platform::Routine ShowTextGem(int _gem);  // _gem: the change, negative for a spend
    int movesMade_ = 0;
    platform::Vec2 posFirstGamePlay{};
    bool isReplay = false;
    platform::Vec3 quaternionHint{};
    int buildCount_ = 0;
    int builtIndex_ = -1;
};
