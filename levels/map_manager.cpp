// Building and rebuilding the board, the hint guide and the gem counter.
#include "levels/map_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/part_manager.h"
#include "board/stone.h"
#include "board/worm_manager.h"
#include "levels/daily.h"
#include "levels/info_player.h"
#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "platform/log/log.h"
#include "platform/tween/tween.h"
#include "screens/audio_manager.h"
#include "screens/ui_manager.h"
#include "services/manager_ads.h"

using namespace platform;

// Turns level records into a playable board and keeps several pictures of it in step: the scene
// objects, the position lists that components read, and the rules cells in board. CreateFromData
// clears the old board with ResetMap, maps brick codes to pieces and hands them to PlacePieces;
// RestoreLastMove takes the same path from a recorded state instead. ReadDataMap has to fill
// dataMaps before a table level can be built. After a build, builtIndex_ names the level on
// screen, while InfoPlayer::LevelNow may already name another. The hint marker, the move count and
// the gem label are kept here too.
MapManager* MapManager::instance = nullptr;
#ifdef NDEBUG
bool MapManager::checkMirrors = false;
#else
bool MapManager::checkMirrors = true;
#endif

MapManager::MapManager() {
    // ReplayGame invokes this step by its name, so the text here and the text there have to match.
    RegisterMethod("DelayReplay", [this] { DelayReplay(); });
}

// ---------------------------------------------------------------- fall callbacks

void MapManager::FallCallbacks::Add(const Stone* owner, std::function<void()> fn) {
    entries.emplace_back(owner, std::move(fn));
}

void MapManager::FallCallbacks::Remove(const Stone* owner) {
    // Like a multicast callback: the last subscription of this owner goes.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->first == owner) {
            // A reverse iterator's base() lies one element further on, so the next one's base() is
            // the element itself. With entries A, B, A and owner A, the match is index 2 and index
            // 2 is erased.
            entries.erase(std::next(it).base());
            // The erase invalidates the loop's iterator, so the search has to end here.
            return;
        }
}

void MapManager::FallCallbacks::Invoke() const {
    // The list as it was when the call began: a stone that leaves during the pass has had its turn.
    auto snapshot = entries;
    // A callback may add or remove subscriptions while this runs; walking the copy keeps the
    // iterators valid.
    for (auto& e : snapshot) e.second();
}

// ---------------------------------------------------------------- lifecycle

void MapManager::Awake() {
    instance = this;
    // Read before any build moves the root: CreateFromData puts the root back at this place and
    // slides it to the origin from there.
    if (auto* root = GamePlay.get()) posFirstGamePlay = root->LocalPosition().xy();
    if (ManagerAds::ins) ManagerAds::ins->ShowBanner();
}

void MapManager::OnDestroy() {
    // If another manager has taken over the instance in its own Awake, destroying this one must
    // not clear it.
    if (instance == this) instance = nullptr;
}

void MapManager::Start() {
    // The balance is ready by now, since InfoPlayer loads it in Awake, ahead of the start steps.
    if (auto* t = txtGemGame.get()) t->text = std::to_string(InfoPlayer::GemPlayer);
    ReadDataMap();
}

void MapManager::ReadDataMap() {
    // The same check as at the game's start, so that a text no check passed is never built.
    LevelTextCheck check = CheckLevelText(txtDataMap);
    if (!check.readable) {
        Log::Error("level text cannot be read: " + check.error);
        // With an empty table CurrentMapIndex gives -1, and CreateFromData stops there for a table
        // level.
        dataMaps.clear();
        return;
    }
    // Unbuildable records stay in the table, so that indices keep matching LevelNow and the stored
    // keys; CreateFromData turns them away through BoardFault.
    dataMaps = std::move(check.maps);
    for (const std::string& problem : check.problems)
        Log::Error("level text " + problem + "; that level is never built");
}

// Converts a cell to a position centred on the level's width and height. With a brick size of 100
// and a width of 6, x = 2 gives 100 + (200 - 300) = 0. The result depends on which level counts as
// built, so builtIndex_ has to be right before pieces are placed.
Vec2 MapManager::ParseVector(float x, float y) const {
    // The board built keeps its placement after a win has moved the current level on (its worm
    // still crawls into the exit).
    const DataMap* m = BuiltMap() ? BuiltMap() : CurrentMap();
    float w = m ? static_cast<float>(m->width) : 0.0f;
    float h = m ? static_cast<float>(m->height) : 0.0f;
    float s = sizeBrick;
    float a = x * s;
    float b = y * s;
    float c = (w * s) * 0.5f;
    float e = (h * s) * 0.5f;
    return {s + (a - c), s + (b - e)};
}

int MapManager::CurrentMapIndex() const {
    // Clamping needs a lower bound no greater than the upper one, which an empty table (0 to -1)
    // would break.
    if (dataMaps.empty()) return -1;
    int n = static_cast<int>(dataMaps.size());
    // With 10 levels, a LevelNow of 12 gives 9 and one of -3 gives 0.
    return std::clamp(InfoPlayer::LevelNow, 0, n - 1);
}

// An active daily level goes before the table. A table pointer points into dataMaps and holds
// until ReadDataMap replaces the table.
const DataMap* MapManager::CurrentMap() const {
    if (DailyManager::instance && DailyManager::instance->Active())
        return DailyManager::instance->ActiveLevel();
    int i = CurrentMapIndex();
    return i < 0 ? nullptr : &dataMaps[static_cast<size_t>(i)];
}

Vec2 MapManager::PositionOf(rules::Cell cell) const {
    return ParseVector(static_cast<float>(cell.x), static_cast<float>(cell.y));
}

// Null means the stone is not among the falls in stonesPass. The pointer goes into that list,
// which ResetMap clears, so it must not be kept across a rebuild.
const rules::StoneFall* MapManager::FallOf(int stoneId) const {
    for (const rules::StoneFall& f : stonesPass)
        if (f.id == stoneId) return &f;
    return nullptr;
}

// A consistency check for development builds: each position list must have the length and the
// cells that board has, in the same order. Code that changes one side without the other ends here,
// with the phase named in the message.
void MapManager::CheckMirrors(const char* phase) const {
    if (!checkMirrors) return;
    std::string why;
    auto same = [&](const char* what, const auto& mirror, size_t n, auto cellAt) {
        // The first difference found is the one reported; later calls leave it in place.
        if (!why.empty()) return;
        // Comparing the lengths first keeps mirror[i] within range in the loop below.
        if (mirror.size() != n) {
            why = std::string(what) + " holds " + std::to_string(mirror.size()) + ", the board " +
                  std::to_string(n);
            return;
        }
        for (size_t i = 0; i < n; ++i)
            if (!(mirror[i] == PositionOf(cellAt(i)))) {
                why = std::string(what) + " " + std::to_string(i) + " differs from the board's cell";
                return;
            }
    };
    const WormManager* worm = WormManager::instance;
    if (worm && !worm->IsCrawling())  // while crawling the worm's cells are the exit's own
        same("listPosPartWorm", worm->listPosPartWorm, board.worm.size(),
             [&](size_t i) { return board.worm[i]; });
    same("listPosStone", listPosStone, board.stones.size(), [&](size_t i) { return board.stones[i].cell; });
    same("posApple", posApple, board.apples.size(), [&](size_t i) { return board.apples[i]; });
    same("listVectorMap", listVectorMap, board.walls.size(), [&](size_t i) { return board.walls[i]; });
    same("listPosThorn", listPosThorn, board.thorns.size(), [&](size_t i) { return board.thorns[i]; });
    same("listPosGear", listPosGear, board.gears.size(), [&](size_t i) { return board.gears[i]; });
    // A null entry is passed over, since a stone's object may be missing while its place in the
    // list remains.
    for (size_t i = 0; why.empty() && i < listStone.size() && i < board.stones.size(); ++i)
        if (const Stone* st = listStone[i].get(); st && st->id != board.stones[i].id)
            why = "listStone " + std::to_string(i) + " is another stone than the board's";
    if (why.empty() && worm && worm->listDistanceDown && *worm->listDistanceDown != board.support)
        why = "listDistanceDown differs from the board's support list";
    if (why.empty()) return;
    std::fprintf(stderr, "wriggle: the board's mirrors differ from the engine after %s: %s\n", phase,
                 why.c_str());
    std::abort();
}

// Empties the board and its lists but leaves dataMaps, builtIndex_, the undo records and the move
// count alone. RestoreLastMove relies on this: it rebuilds from the same level record afterwards.
void MapManager::ResetMap() {
    board = {};
    stonesPass.clear();
    listVectorMap.clear();
    transformApple.clear();
    posApple.clear();
    listStone.clear();
    listPosStone.clear();
    listPosThorn.clear();
    listPosGear.clear();
    if (auto* hint = imgItemHint.get()) hint->SetActive(false);
    if (WormManager::instance) WormManager::instance->ResetWorm();
    if (auto* root = GamePlay.get()) {
        auto children = root->Children();
        for (auto& ch : children) engine().Destroy(ch.get());
    }
}

void MapManager::CreateFromData() {
    // The old board goes before the checks, so an early return below leaves an empty board and not
    // the previous level.
    ResetMap();
    const DailyManager* daily =
        DailyManager::instance && DailyManager::instance->Active() ? DailyManager::instance : nullptr;
    // The index -1 marks a daily board: BuiltMap looks to the daily manager for it, and
    // SaveBestMoves stores nothing.
    int index = daily ? -1 : CurrentMapIndex();
    if (!daily && index < 0) {
        Log::Error("no level can be built: the level table is empty");
        return;
    }
    if (!daily && index != InfoPlayer::LevelNow)
        Log::Write("level index " + std::to_string(InfoPlayer::LevelNow) +
                   " is outside the level table; building level index " + std::to_string(index));
    const DataMap* record = daily ? daily->ActiveLevel() : &dataMaps[static_cast<size_t>(index)];
    // A missing record gets a fault text of its own, so the null pointer is never dereferenced.
    if (std::string fault = record ? BoardFault(*record) : "no record"; !fault.empty()) {
        Log::Error(daily ? "the daily level cannot be built: " + fault
                         : "level text record " + std::to_string(index) + ": " + fault + "; it is not built");
        isGamePlay = false;
        return;
    }
    ++buildCount_;
    // Set before the hint and the pieces are placed: PositionOf asks BuiltMap for the board's
    // size, and with the old index the new cells would be centred by the previous level's width
    // and height. The raised buildCount_ is what lets BuiltMap take -1 for a daily board.
    builtIndex_ = index;
    // Undo records hold only the movable pieces and are combined with the built level's bricks, so
    // records of an earlier board must not survive into this one.
    undo.Clear();
    movesMade_ = 0;
    // HintGame below does nothing unless play is on, so this comes first.
    isGamePlay = true;
    // The level built is the one named everywhere below, also when LevelNow lies outside the table.
    if (index == 0) isHint = true;
    if (isHint) {
        // At a count of 0 HintGame puts the marker on the first hint and does not compare the cell
        // it is given, so an empty cell will do.
        countHint = 0;
        HintGame(rules::Cell{});
    }

    std::vector<Piece> pieces;
    // Bricks whose code names no kind are left out of the board.
    for (const DataBricks& b : record->bricks)
        if (std::optional<rules::Brick> kind = rules::BrickFromCode(b.id))
            pieces.push_back({*kind, {b.x, b.y}});
    // This fills the worm's part lists, so it goes ahead of CreateWorm; RestoreLastMove keeps the
    // same order.
    PlacePieces(pieces);
    WormManager* worm = WormManager::instance;
    if (worm) worm->CreateWorm();
    if (onBoardBuilt) onBoardBuilt();

    GameObject* root = GamePlay.get();
    GameObject* hintParent = imgItemHint ? imgItemHint->Parent() : nullptr;
    if (root) {
        root->SetLocalPosition(Vec3(posFirstGamePlay, 0));
        MoveLocal(root, {0, 0, 0}, 0.5f);
    }
    // The marker hangs under a parent of its own. It gets the same start, end and duration as the
    // board, so that the marker stays over its cell during the slide.
    if (hintParent) {
        hintParent->SetLocalPosition(Vec3(posFirstGamePlay, 0));
        MoveLocal(hintParent, {0, 0, 0}, 0.5f);
    }

    if (daily) {
        // A daily board is not a level of the table: its start has an event of its own.
        Analytics::Current().LogEvent(DailyManager::kEventStart,
                                      {{"date", daily::FormatDate(daily::DateOf(daily->ActiveDay()))}});
        return;
    }
    std::string key = InfoPlayer::Key("StartLevel", index);
    const char* prefix = ConstanKeyWord::KeyPlayLevel;
    // The stored flag separates a first start from later ones: index 4 logs START_LEVEL_005 once
    // and PLAY_LEVEL_005 from then on.
    if (InfoPlayer::GetInt(key) == 0) {
        InfoPlayer::SetInt(key, 1);
        prefix = ConstanKeyWord::KeyStartLevel;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%03d", index + 1);
    Analytics::Current().LogEvent(prefix + std::string(number));
}

// Places the pieces in the order given, and that order carries meaning: it sets the stone ids, the
// order of the body segments and the order of the children under the root. Each case adds to the
// scene, to the position list and to board together, because CheckMirrors compares them index by
// index.
void MapManager::PlacePieces(const std::vector<Piece>& pieces) {
    GameObject* root = GamePlay.get();
    WormManager* worm = WormManager::instance;
    auto place = [&](const Template& t, Vec2 cell) {
        GameObject* o = engine().Instantiate(t, root);
        o->SetLocalPosition(Vec3(cell, 0));
        return o;
    };
    board = {};
    for (const Piece& piece : pieces) {
        Vec2 cell = PositionOf(piece.cell);
        switch (piece.kind) {
            case rules::Brick::Wall: {
                GameObject* o = place(prfWall, cell);
                listVectorMap.push_back(cell);
                board.walls.push_back(piece.cell);
                if (auto* img = o->GetComponent<Image>()) img->sprite = sprGround;
                break;
            }
            case rules::Brick::Stone: {
                GameObject* o = place(prfStone, cell);
                Stone* stone = o->GetComponent<Stone>();
                // Ids count the stones in placing order, so the third stone gets 2, and the id is
                // also its index in listStone and listPosStone just after a build.
                if (stone) stone->id = static_cast<int>(board.stones.size());
                board.stones.push_back({static_cast<int>(board.stones.size()), piece.cell});
                // Added even when the component is missing, so that listStone stays aligned with
                // listPosStone.
                listStone.emplace_back(stone);
                listPosStone.push_back(o->LocalPosition().xy());
                break;
            }
            case rules::Brick::Thorn:
                listPosThorn.push_back(place(prfThorn, cell)->LocalPosition().xy());
                board.thorns.push_back(piece.cell);
                break;
            case rules::Brick::Apple: {
                GameObject* o = place(prfApple, cell);
                if (auto* img = o->GetComponent<Image>()) img->sprite = sprApple;
                transformApple.emplace_back(o);
                posApple.push_back(o->LocalPosition().xy());
                board.apples.push_back(piece.cell);
                break;
            }
            case rules::Brick::Head: {
                GameObject* o = place(prfHeadWorm, cell);
                // The head goes to the front wherever the level lists it: body A, head B, body C
                // give B, A, C.
                board.worm.insert(board.worm.begin(), piece.cell);
                if (worm) {
                    worm->listPosPartWorm.insert(worm->listPosPartWorm.begin(), cell);
                    worm->listPartWorm.insert(worm->listPartWorm.begin(), o->GetComponent<PartManager>());
                }
                break;
            }
            case rules::Brick::Body: {
                GameObject* o = place(prfWorm, cell);
                // Body segments keep their listed order, so the level has to list them from the
                // neck to the tail.
                board.worm.push_back(piece.cell);
                if (worm) {
                    worm->listPosPartWorm.push_back(cell);
                    worm->listPartWorm.emplace_back(o->GetComponent<PartManager>());
                }
                break;
            }
            case rules::Brick::Gear:
                listPosGear.push_back(place(prfGear, cell)->LocalPosition().xy());
                board.gears.push_back(piece.cell);
                break;
            case rules::Brick::Exit:
                finishGame = place(prfFinish, cell);
                board.exit = piece.cell;
                break;
            default:  // a fixed kind without a piece of its own
                // The table of templates is indexed by cell code, so a kind that lands here needs
                // an entry at its own code.
                place(prfKinds[static_cast<size_t>(rules::Code(piece.kind))], cell);
                board.others.push_back({piece.kind, piece.cell});
                break;
        }
    }
    // The support list is carried over from whatever was played before, this level or another.
    if (worm && worm->listDistanceDown) board.support = *worm->listDistanceDown;
    // The heading points from the neck to the head: a head at (3, 2) and a neck at (2, 2) give (1,
    // 0). A worm of fewer than two cells leaves it at its default.
    if (board.worm.size() >= 2)
        board.heading = {board.worm[0].x - board.worm[1].x, board.worm[0].y - board.worm[1].y};
}

// ---------------------------------------------------------------- progress

bool MapManager::IsBonus(int index) const {
    // The bonus level is the one just after the counted ones: with allLevel at 50 it is index 50.
    // The test for a positive total keeps index 0 from counting as the bonus when no total is set.
    return allLevel > 0 && index == allLevel;
}

std::string MapManager::LevelTitle(int index, bool withTotal) const {
    if (IsBonus(index)) return "Bonus";
    std::string title = "Level " + std::to_string(index + 1);
    // Index 4 of 50 gives "Level 5 / 50", or "Level 5" without the total.
    return withTotal ? title + " / " + std::to_string(allLevel) : title;
}

const DataMap* MapManager::BuiltMap() const {
    if (builtIndex_ >= 0 && builtIndex_ < static_cast<int>(dataMaps.size()))
        return &dataMaps[static_cast<size_t>(builtIndex_)];
    // A daily board has no index in the table.
    return builtIndex_ < 0 && buildCount_ > 0 && DailyManager::instance
               ? DailyManager::instance->ActiveLevel()
               : nullptr;
}

std::string MapManager::BuiltTitle(bool withTotal) const {
    // Asked first because a daily board has the index -1, which LevelTitle would show as "Level
    // 0".
    if (DailyManager::instance && DailyManager::instance->Active())
        return "Daily " + daily::ShortDate(daily::DateOf(DailyManager::instance->ActiveDay()));
    return LevelTitle(builtIndex_, withTotal);
}

int MapManager::BuiltShortest() const {
    const DataMap* m = BuiltMap();
    // The hints stand one per move, so their number serves as the move count; 0 means that no
    // board is known or that it has no hints.
    return m ? static_cast<int>(m->hints.size()) : 0;
}

int MapManager::ShortestMoves(int index) const {
    if (index < 0 || index >= static_cast<int>(dataMaps.size())) return 0;
    return static_cast<int>(dataMaps[static_cast<size_t>(index)].hints.size());
}

int MapManager::BestMoves(int index) {
    // A result of 0 stands for no best yet, which is how SaveBestMoves reads it.
    return InfoPlayer::GetInt(InfoPlayer::Key("BestMoves", index));
}

void MapManager::SaveBestMoves() {
    // The count is of the board built last: LevelNow has already moved on at a win.
    if (builtIndex_ < 0 || movesMade_ <= 0) return;
    int best = BestMoves(builtIndex_);
    // With a best of 12, finishing in 12 or 15 moves changes nothing and 11 is stored. A best of 0
    // lets the first result through.
    if (best > 0 && best <= movesMade_) return;
    InfoPlayer::SetInt(InfoPlayer::Key("BestMoves", builtIndex_), movesMade_);
}

// ---------------------------------------------------------------- undo

BoardRecord MapManager::RecordBoard() const {
    // The cells come from board and not from the scene objects, so a record does not depend on how
    // far an animation has got.
    BoardRecord r;
    if (const WormManager* worm = WormManager::instance) {
        r.worm = board.worm;
        // A support list that is absent and one that is empty are different states, and both have
        // to come back as they were.
        r.hasSupport = worm->listDistanceDown.has_value();
        if (r.hasSupport) r.support = *worm->listDistanceDown;
        r.dir = worm->dir;
    }
    for (const rules::BoardStone& st : board.stones) r.stones.push_back(st.cell);
    r.apples = board.apples;
    r.isHint = isHint;
    r.countHint = countHint;
    if (const GameObject* marker = imgItemHint.get()) {
        r.markerShown = marker->ActiveSelf();
        r.markerPosition = marker->LocalPosition();
        r.markerAngles = marker->LocalEuler();
    }
    r.markerTurn = quaternionHint;
    r.moves = movesMade_;
    return r;
}

// To be called before the move changes anything. The record holds the count from before the
// increment, so undoing the move also takes it off the count.
void MapManager::RecordMove() {
    undo.Push(RecordBoard());
    ++movesMade_;
}

void MapManager::EventUndo() {
    WormManager* worm = WormManager::instance;
    UiManager* ui = UiManager::instance;
    bool onBoard = ui && ui->ShownPanel() == ui->panelGamePlay.get();
    // Undo is taken at any moment of a move (what the move set going is cancelled) and after a
    // death, until the lose card comes; once the crawl into the exit has begun the level's
    // counters are stored, and the win stands.
    if (!onBoard || !worm || worm->IsCrawling()) return;
    RestoreLastMove();
}

bool MapManager::RestoreLastMove() {
    const DataMap* level = BuiltMap();
    WormManager* worm = WormManager::instance;
    // Checked ahead of the pop, so a refused undo uses up no record and the pop below has one to
    // give.
    if (!level || !worm || undo.Depth() == 0) return false;
    BoardRecord r = *undo.Pop();

    // What the last move set going ends here: its gravity step, landing, result screen or crawl,
    // and the moves queued behind it.
    worm->ClearQueuedMoves();
    worm->CancelInvoke("EventFall");
    worm->CancelInvoke("DelayPlaySoundDrop");
    ResetMap();
    // The fixed cells as the level lists them; the pieces that move where the record has them,
    // each kind at the place of its first brick, so that kinds keep their drawing order.
    std::vector<Piece> pieces;
    bool placed[rules::kBrickCount + 1] = {};  // by cell code, 1 to kBrickCount
    auto addAll = [&](rules::Brick kind, const std::vector<rules::Cell>& cells) {
        for (rules::Cell c : cells) pieces.push_back({kind, c});
    };
    for (const DataBricks& b : level->bricks) {
        std::optional<rules::Brick> kind = rules::BrickFromCode(b.id);
        if (!kind) continue;
        rules::Cell cell{b.x, b.y};
        // A reference into the table, so that the assignment at the end of the loop marks this
        // brick's kind as handled.
        bool& done = placed[rules::Code(*kind)];
        switch (*kind) {
            case rules::Brick::Stone:
                // Every recorded stone goes in at the first stone brick and later ones add
                // nothing: for stone, wall, stone the pieces are both stones, then the wall.
                if (!done) addAll(rules::Brick::Stone, r.stones);
                break;
            case rules::Brick::Apple:
                if (!done) addAll(rules::Brick::Apple, r.apples);
                break;
            case rules::Brick::Head:
            case rules::Brick::Body:
                // Head and body share the head's flag, so whichever the level lists first brings
                // in the whole worm, head first. The worm's length comes from the record, not from
                // the number of bricks.
                if (!placed[rules::Code(rules::Brick::Head)] && !r.worm.empty()) {
                    pieces.push_back({rules::Brick::Head, r.worm.front()});
                    for (size_t i = 1; i < r.worm.size(); ++i)
                        pieces.push_back({rules::Brick::Body, r.worm[i]});
                    // Set by hand because a body brick may come first: the end of the loop would
                    // then mark only the body, and a later head brick would place the worm a
                    // second time.
                    placed[rules::Code(rules::Brick::Head)] = true;
                }
                break;
            default:
                pieces.push_back({*kind, cell});
                break;
        }
        done = true;
    }
    ++buildCount_;
    PlacePieces(pieces);
    worm->CreateWorm();
    // Put back after CreateWorm, so that the recorded direction is the one that stands.
    worm->dir = r.dir;
    if (r.hasSupport)
        worm->listDistanceDown = r.support;
    else
        worm->listDistanceDown.reset();
    // PlacePieces ran before the worm's list was restored, so the copy it made is replaced with
    // the recorded one.
    board.support = r.support;
    // Rounded rather than cut off: a component of -0.9999 has to become -1, where a plain cast
    // would give 0.
    board.heading = {static_cast<int>(std::lround(r.dir.x)), static_cast<int>(std::lround(r.dir.y))};
    worm->RotatePart();

    // At once where the slide-in would end.
    for (GameObject* o : {GamePlay.get(), imgItemHint ? imgItemHint->Parent() : nullptr}) {
        if (!o) continue;
        // A slide still running would go on moving the object after its position is set.
        engine().Tweens().Kill(o);
        o->SetLocalPosition(Vec3{0, 0, 0});
    }
    isHint = r.isHint;
    countHint = r.countHint;
    quaternionHint = r.markerTurn;
    if (GameObject* marker = imgItemHint.get()) {
        marker->SetActive(r.markerShown);
        marker->SetLocalPosition(r.markerPosition);
        marker->SetLocalEuler(r.markerAngles);
    }
    // The count from before the undone move, as RecordMove stored it.
    movesMade_ = r.moves;
    // The undone move may have ended play by a death, so play is switched on again.
    isGamePlay = true;
    if (onBoardBuilt) onBoardBuilt();
    if (UiManager* ui = UiManager::instance) ui->LoadPanel(ui->panelGamePlay.get());
    // The board shows at once, with no slide-in to cover the new segments' first frame: their
    // head, bend and tail pictures are asked for now (once they are shown, which puts on the
    // skin's controller afresh), not a frame later with the turn's.
    worm->ChangeImagePart();
    // The level is sent counted from 1; a daily board, with index -1, is sent as 0.
    Analytics::Current().LogEvent("undo", {{"level", static_cast<double>(builtIndex_ + 1)}});
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipClick);
    return true;
}

void MapManager::ReplayGame() {
    // Further calls are ignored until DelayReplay clears the flag a second later, so repeated
    // presses build the board once.
    if (isReplay) return;
    isReplay = true;
    CreateFromData();
    if (UiManager::instance) UiManager::instance->LoadPanel(UiManager::instance->panelGamePlay.get());
    Invoke("DelayReplay", 1);
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipClick);
}

void MapManager::DelayReplay() {
    isReplay = false;
}

void MapManager::BtnReplayInGame() {
    // The board is rebuilt before the ad is asked for, so the ad's callback has nothing left to
    // do.
    ReplayGame();
    if (ManagerAds::ins) ManagerAds::ins->ShowInterstitial([] {});
}

// ---------------------------------------------------------------- hints

void MapManager::HintGame(rules::Cell _pos) {
    // Follows the player along the hint list; countHint is one past the hint on show. With hints
    // A, B, C the build shows A and sets the count to 1. A call with cell A moves the marker to B
    // and the count to 2, while a call with another cell ends the hints.
    if (!isHint || !isGamePlay) return;
    const DataMap* map = CurrentMap();
    GameObject* marker = imgItemHint.get();
    if (!map || !marker) return;
    const auto& hints = map->hints;
    int n = static_cast<int>(hints.size());
    // After the last hint the marker is hidden. The return also keeps the reads of
    // hints[countHint] below within the list.
    if (countHint >= n) {
        marker->SetActive(false);
        return;
    }
    marker->SetActive(true);
    auto cellOf = [&](int k) {
        return rules::Cell{hints[static_cast<size_t>(k)].x, hints[static_cast<size_t>(k)].y};
    };
    if (countHint == 0) {
        marker->SetLocalPosition(Vec3(PositionOf(cellOf(0)), 0));
    } else if (_pos == cellOf(countHint - 1)) {
        marker->SetLocalPosition(Vec3(PositionOf(cellOf(countHint)), 0));
    } else {
        // The player has left the hinted path, so later calls stop at the first check until hints
        // are switched on again.
        isHint = false;
        marker->SetActive(false);
    }
    // A marker code that names no move leaves the marker turned as it was.
    if (std::optional<rules::Move> move = rules::MoveFromHintCode(hints[static_cast<size_t>(countHint)].d))
        quaternionHint = {0, 0, rules::MarkerAngle(*move)};
    marker->SetLocalEuler(quaternionHint);
    ++countHint;
}

void MapManager::EventHintGame() {
    if (ManagerAds::ins)
        ManagerAds::ins->ShowRewarded([this](bool watched) {
            if (!watched) return;
            // Set before the replay, because CreateFromData starts the marker only when hints are
            // on.
            isHint = true;
            ReplayGame();
        });
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipClick);
}

// ---------------------------------------------------------------- gems

void MapManager::UpdateGem(bool _isPlus, int _gem) {
    // The balance stays within the profile's bound, so that no gain or spend overflows it.
    int64_t change = _isPlus ? static_cast<int64_t>(_gem) : -static_cast<int64_t>(_gem);
    // The sum is made in 64 bits and then clamped: 999999990 plus 50 gives 1000000000.
    int64_t next =
        std::clamp<int64_t>(InfoPlayer::GemPlayer + change, -InfoPlayer::kMaxGems, InfoPlayer::kMaxGems);
    // The change that took effect, not the one asked for: 10 in that example. ShowTextGem
    // subtracts it to find the old balance, so the label starts from the right number.
    int applied = static_cast<int>(next - InfoPlayer::GemPlayer);
    // Stored before the routine starts, since ShowTextGem reads the new balance as its target.
    InfoPlayer::GemPlayer = static_cast<int>(next);
    InfoPlayer::SetInt("GemPlayer", InfoPlayer::GemPlayer);
    // The label counts from the old balance to the new one, down for a spend.
    StartRoutine(ShowTextGem(applied));
}

Routine MapManager::ShowTextGem(int _gem) {
    // _gem is the signed change, so this is the balance before it.
    float v = static_cast<float>(InfoPlayer::GemPlayer - _gem);
    for (;;) {
        // Each frame covers a tenth of the gap that is left: from 100 towards 200 it goes 110,
        // 119, 127.1. The target is read afresh each time, so a balance that changes during the
        // count is followed.
        v = v + (static_cast<float>(InfoPlayer::GemPlayer) - v) * 0.1f;
        long shown = std::lrint(v);  // halfway values go to the even neighbour
        if (auto* t = txtGemGame.get()) t->text = std::to_string(shown);
        // The count ends once the rounded value equals the balance, so the last text written is
        // the exact balance. A change of 0 ends in the first pass.
        if (shown == InfoPlayer::GemPlayer) co_return;
        co_await NextFrame();
    }
}

void MapManager::OpenShop() {
    if (UiManager::instance) UiManager::instance->LoadPanel(UiManager::instance->panelShop.get());
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->audioClipClick);
}
