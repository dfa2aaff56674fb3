// The board builder: turns the current level's record into scene objects, keeps the board
// registry through which the board rules see walls, apples, stones, thorns, gears and the exit,
// and runs a level's lifecycle (build, clear, rebuild). It also holds the hint guide and the gem
// counter.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "levels/data_map.h"
#include "levels/undo_history.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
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
    std::string txtDataMap;  // the level text
    float sizeBrick = 128;
    platform::Sprite sprGround, sprGroundKep, sprApple;
    int allLevel = 10;
    platform::Ref<platform::Text> txtGemGame;
    platform::Ref<platform::GameObject> targetGem;
    DataShop datashop;

    // ---- the level table
    std::vector<DataMap> dataMaps;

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

    void HintGame(platform::Vec2 _pos);
    void EventHintGame();
    void UpdateGem(bool _isPlus, int _gem);
    void OpenShop();

    // What the registry holds in a board cell, among the wanted kinds: walls, apples, stones,
    // thorns, gears and the worm's segments by exact cell, the exit within the squared distance of
    // one place. The board rules ask it with their sets from rules/rules.h.
    rules::Things ThingsAt(platform::Vec2 cell, rules::Things wanted = rules::kAllThings) const;

    // The record that a build of LevelNow uses: LevelNow itself when the table holds it, else the
    // nearest end of the table (a damaged store or a short table). Null with an empty table.
    const DataMap* CurrentMap() const;
    int CurrentMapIndex() const;
    // The board level number of the last build, for views that follow the board.
    int BuildCount() const { return buildCount_; }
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
    // One thing to place on the board: its kind and its cell (a board position).
    struct Piece {
        rules::Brick kind;
        platform::Vec2 cell;
    };
    // Makes the pieces' objects under the board root and fills the registry and the worm's lists.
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
