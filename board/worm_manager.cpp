// The worm's rules: moves, gravity, eating, hazards, the exit and the poses of its segments.
#include "board/worm_manager.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "board/part_manager.h"
#include "board/stone.h"
#include "levels/daily.h"
#include "levels/info_player.h"
#include "levels/map_manager.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "screens/audio_manager.h"
#include "screens/ui_manager.h"

using namespace platform;

// Turns player input into worm moves, puts each to the rules engine, and has the scene act out the
// result. An accepted move replaces the board, shifts the parallel segment lists head first, poses
// the body and schedules a gravity step once the glide is over. That step either wins, gives
// control back, or drops the worm and schedules a landing test. A win or death clears the map's
// play flag, which closes the input paths, and a routine later shows the result panel. Board,
// position list and segment list must keep equal lengths, or the steps return early.
WormManager* WormManager::instance = nullptr;

namespace {
// Degrees counterclockwise from the positive x axis, from -180 to 180: (0,1) gives 90 and (0,-1)
// gives -90.
float AngleOf(Vec2 v) {
    return std::atan2(v.y, v.x) * 180.0f / 3.14159265358979f;
}
// Takes a pointer to member rather than a clip, so the clip is read only once the audio manager is
// known to exist.
void PlayClip(AudioClip AudioManager::*clip) {
    if (AudioManager::instance) AudioManager::instance->PlaySound(AudioManager::instance->*clip);
}
}  // namespace

WormManager::WormManager() {
    // These names must match the strings passed to Invoke in DelayFall, CheckDirRotate and
    // EventFall, since the delayed calls are made by name.
    RegisterMethod("EventFall", [this] { EventFall(); });
    RegisterMethod("DelayChangeImagePart", [this] { DelayChangeImagePart(); });
    RegisterMethod("DelayPlaySoundDrop", [this] { DelayPlaySoundDrop(); });
}

void WormManager::Awake() {
    instance = this;
}

void WormManager::OnDestroy() {
    // Only the registered worm clears the pointer, so destroying an older one after a newer one's
    // Awake leaves the newer one in place.
    if (instance == this) instance = nullptr;
}

// Null for an index past the end as well as for an empty reference, so callers test the result
// instead of the index.
GameObject* WormManager::Segment(size_t i) const {
    PartManager* p = i < listPartWorm.size() ? listPartWorm[i].get() : nullptr;
    return p ? &p->gameObject() : nullptr;
}

// ---------------------------------------------------------------- level bracket

void WormManager::CreateWorm() {
    // Ends a crawl or a result panel still waiting from the previous board. A stopped
    // ShowWinLoseGame can't lower its own flag any more, which is why loseCardDue_ is reset by
    // hand below.
    StopAllRoutines();
    phases.Clear();
    isCrawling_ = false;
    loseCardDue_ = false;
    if (listPartWorm.size() >= 2 && Segment(0) && Segment(1))
        dir = Segment(0)->LocalPosition().xy() - Segment(1)->LocalPosition().xy();
    // Needs the segment and position lists already filled with equal lengths; otherwise it returns
    // without posing anything.
    RotatePart();
}

void WormManager::ResetWorm() {
    // The lists are emptied together because the other methods treat them as parallel. With them
    // empty, MoveWorm and a gravity step still pending both return at their first size test.
    listPosPartWorm.clear();
    listPartWorm.clear();
    listPartCuverd.clear();
    StopAllRoutines();
    phases.Clear();
    isCrawling_ = false;
    loseCardDue_ = false;
}

// ---------------------------------------------------------------- moves

Vec2 WormManager::UnitOf(rules::Move move) {
    rules::Step d = rules::Direction(move);
    return {static_cast<float>(d.x), static_cast<float>(d.y)};
}

// The four direction methods skip the queue and go straight to MoveWorm, which turns the move down
// while a segment isn't ready.
void WormManager::MoveLeft() {
    if (MapManager::instance && MapManager::instance->isGamePlay) MoveWorm(UnitOf(rules::Move::Left));
}
void WormManager::MoveRight() {
    if (MapManager::instance && MapManager::instance->isGamePlay) MoveWorm(UnitOf(rules::Move::Right));
}
void WormManager::MoveUp() {
    if (MapManager::instance && MapManager::instance->isGamePlay) MoveWorm(UnitOf(rules::Move::Up));
}
void WormManager::MoveDown() {
    if (MapManager::instance && MapManager::instance->isGamePlay) MoveWorm(UnitOf(rules::Move::Down));
}

void WormManager::Update() {
    // Waiting moves come before this frame's keys, so they keep their turn and may free a queue
    // slot for a new press.
    PlayKeptMove();
    ControlWorm();
}

void WormManager::ControlWorm() {
    Engine& e = engine();
    auto step = [&](Key a, Key b, rules::Move m) {
        // Both keys of a pair pressed in one frame still make a single move.
        if (e.IsKeyPressed(a) || e.IsKeyPressed(b)) RequestMove(m);
    };
    step(Key::Right, Key::D, rules::Move::Right);
    step(Key::Left, Key::A, rules::Move::Left);
    step(Key::Up, Key::W, rules::Move::Up);
    step(Key::Down, Key::S, rules::Move::Down);
}

std::pair<int, int> WormManager::ScreenMark() const {
    // The pair is only compared for equality, so a change in either count marks a queued move as
    // stale. A missing manager counts as 0.
    return {MapManager::instance ? MapManager::instance->BuildCount() : 0,
            UiManager::instance ? UiManager::instance->PanelChanges() : 0};
}

void WormManager::RequestMove(rules::Move move) {
    MapManager* map = MapManager::instance;
    if (!map || !map->isGamePlay || !IsBoardInFront()) return;
    DropStaleMoves();
    // The second test keeps the order: even with the worm free, a new move may not overtake ones
    // still waiting.
    if (!CheckPartCanMove() || !queuedMoves_.empty()) {
        // When the queue is full the newest press is lost and the older ones stay: with 64
        // waiting, the 65th is ignored.
        if (queuedMoves_.size() < kMoveQueueCapacity) queuedMoves_.push_back({move, ScreenMark()});
        return;
    }
    MoveWorm(UnitOf(move));
}

void WormManager::DropStaleMoves() {
    MapManager* map = MapManager::instance;
    // A new board, another screen or the end of play: the moves were meant for what has gone.
    if (!map || !map->isGamePlay) {
        queuedMoves_.clear();
        return;
    }
    std::pair<int, int> now = ScreenMark();
    // A move made on mark (3, 5) goes once the mark reads (3, 6). As RequestMove also runs this
    // before adding, the moves left in the queue share one mark.
    std::erase_if(queuedMoves_, [&](const QueuedMove& q) { return q.madeOn != now; });
}

void WormManager::PlayKeptMove() {
    DropStaleMoves();
    // A move the rules refuse leaves the worm free: the next one is tried in the same frame.
    while (!queuedMoves_.empty() && CheckPartCanMove()) {
        if (!IsBoardInFront()) {  // a cover came up: the player is looking at something else
            queuedMoves_.clear();
            return;
        }
        rules::Move move = queuedMoves_.front().move;
        // Removed before it is played: a refused move leaves the worm free, so if it stayed at the
        // front this loop would try it forever.
        queuedMoves_.pop_front();
        MoveWorm(UnitOf(move));
    }
}

bool WormManager::IsBoardInFront() const {
    UiManager* ui = UiManager::instance;
    GameObject* play = ui ? ui->panelGamePlay.get() : nullptr;
    if (!play || ui->ShownPanel() != play || !play->ActiveInHierarchy()) return false;
    // The topmost thing that takes a press in the screen's middle must be the screen's own (the
    // board area), or nothing at all.
    GameObject* hit = PointerRouter::Of(engine()).HitTest(play->WorldPosition().xy());
    // A hit on any descendant of the gameplay panel counts as the panel's own, hence the climb
    // through the parents.
    for (GameObject* o = hit; o; o = o->Parent())
        if (o == play) return true;
    return hit == nullptr;
}

// One segment that isn't ready, or an empty reference, keeps the whole worm busy. An empty list
// counts as ready.
bool WormManager::CheckPartCanMove() const {
    for (auto& p : listPartWorm)
        if (!p || !p->canControl) return false;
    return true;
}

bool WormManager::CanMove(rules::Move _dir) const {
    const MapManager& map = *MapManager::instance;
    if (map.ThingsAt(map.board.worm[0] + rules::Direction(_dir)) & rules::kBlocksWorm) return false;
    return CanMoveHaveStoneFoward(_dir);
}

bool WormManager::CanMoveHaveStoneFoward(rules::Move _dir) const {
    const MapManager& map = *MapManager::instance;
    int k = map.board.StoneIndexAt(map.board.worm[0] + rules::Direction(_dir));
    if (k < 0) return true;
    Stone* stone =
        static_cast<size_t>(k) < map.listStone.size() ? map.listStone[static_cast<size_t>(k)].get() : nullptr;
    return stone && stone->CanMove(rules::Direction(_dir));
}

// Serves both play and the crawl into the exit. In play the engine may refuse, and nothing has
// changed by then; a crawl step has no such test. Both then share the shifting of segments below.
void WormManager::MoveWorm(Vec2 _distance) {
    MapManager& map = *MapManager::instance;
    // The shift below reads the segment ahead and indexes both lists with one counter, so it needs
    // at least two segments and equal lengths.
    if (listPosPartWorm.size() < 2 || listPartWorm.size() != listPosPartWorm.size()) return;
    Vec2 step = _distance * sizePart;
    Vec2 head = listPosPartWorm[0];
    // Final for a crawl step only; a board move replaces it with the position of the head cell the
    // engine reports.
    Vec2 target = head + step;
    rules::MoveEvents moved;
    if (!isCrawling_) {
        // The engine decides the move on the board's cells; the scene plays what it decided.
        std::optional<rules::Move> move = rules::MoveFromDirection(
            {static_cast<int>(std::lround(_distance.x)), static_cast<int>(std::lround(_distance.y))});
        if (!move || map.board.worm.size() < 2) return;
        if (map.isGamePlay && !CheckPartCanMove()) return;
        // The result holds a new board while map.board stays as it was, so a refusal can simply
        // return.
        rules::Phase<rules::MoveEvents> phase = rules::MoveStep(map.board, *move);
        if (!phase.events.accepted) return;
        if (map.isGamePlay) map.RecordMove();  // the board as it stood before the move
        // Must run before the board is replaced on the next line, because it records the worm's
        // cells from before the move as well as after.
        phases.Moved(map.board, phase, engine().clock.time, engine().clock.deltaTime);
        map.board = std::move(phase.board);
        moved = phase.events;
        target = map.PositionOf(moved.head);
        // The stone goes first, before the body shifts.
        if (moved.pushedStone) {
            auto k = static_cast<size_t>(*moved.pushedStone);
            Vec2 to = map.PositionOf(moved.stoneTo);
            if (Stone* stone = k < map.listStone.size() ? map.listStone[k].get() : nullptr)
                stone->EventMove(to);
            // The stone's listed position is updated even when its object is missing, so the list
            // still follows the board.
            if (k < map.listPosStone.size()) map.listPosStone[k] = to;
        }
    } else {
        // While crawling into the exit the cells are relative to the exit, not board cells: the
        // crawl neither pushes stones nor eats apples.
        rules::Board crawled = rules::CrawlStep(map.board);
        // Reads the old cells too, so it has to come before the assignment.
        phases.Crawled(map.board, crawled, engine().clock.time, engine().clock.deltaTime);
        map.board = std::move(crawled);
    }
    // The cell the tail is about to leave; EatApple places the new segment there.
    savePosPartLast = listPosPartWorm.back();
    // Runs from the tail forward so each entry copies the one ahead before that is overwritten.
    // With a pitch of 1, positions (2,0), (1,0), (0,0) moving right become (2,0), (2,0), (1,0),
    // and the head then takes (3,0). Running the other way would spread one position over the
    // whole body.
    for (size_t i = listPosPartWorm.size() - 1; i >= 1; --i) {
        listPosPartWorm[i] = listPosPartWorm[i - 1];
        if (auto* p = listPartWorm[i].get()) p->EventMove(false, listPosPartWorm[i]);
    }
    listPosPartWorm[0] = target;
    if (auto* p = listPartWorm[0].get()) p->EventMove(false, target);
    // Set only after acceptance, so a refused move doesn't turn the head. FinishLevel later crawls
    // along this direction.
    dir = _distance;
    if (map.isGamePlay) PlayClip(&AudioManager::audioClipMove);
    if (moved.eatenApple) {
        auto i = static_cast<size_t>(*moved.eatenApple);
        GameObject* apple = i < map.transformApple.size() ? map.transformApple[i].get() : nullptr;
        // Comes after the shift, when savePosPartLast is known, and adds one entry to both lists,
        // which brings them level with the grown worm on the board.
        EatApple();
        if (apple) engine().Destroy(apple);
        if (i < map.transformApple.size())
            map.transformApple.erase(map.transformApple.begin() + static_cast<long>(i));
        // Both apple lists lose the same index, so the engine's apple index keeps pointing to the
        // same apple in each.
        if (i < map.posApple.size()) map.posApple.erase(map.posApple.begin() + static_cast<long>(i));
    }
    // Where a rule carried the worm on past the one-cell step, every segment glides on to its cell,
    // the head last, so that timeMove is the head's glide as after any move.
    if (!isCrawling_ && moved.headPath.size() > 1 && listPosPartWorm.size() == map.board.worm.size())
        for (size_t i = map.board.worm.size(); i-- > 0;) {
            listPosPartWorm[i] = map.PositionOf(map.board.worm[i]);
            if (auto* p = i < listPartWorm.size() ? listPartWorm[i].get() : nullptr)
                p->EventMove(false, listPosPartWorm[i]);
        }
    RotatePart();
    // False while crawling, since EventFall clears the flag before FinishLevel starts; crawl steps
    // therefore ask for no hint and no gravity.
    if (map.isGamePlay) {
        map.HintGame(moved.head);
        DelayFall();
    }
    if (!isCrawling_) map.CheckMirrors("a move");
}

// ---------------------------------------------------------------- gravity

void WormManager::DelayFall() {
    // Waits out the head's glide, so the fall begins once the worm has reached its cells.
    Invoke("EventFall", timeMove);
}

void WormManager::EventFall() {
    MapManager& map = *MapManager::instance;
    // This call arrives late, so the worm may have been reset or changed meanwhile; without
    // matching lengths the loops below would index past a list.
    if (listPosPartWorm.empty() || listPartWorm.size() != listPosPartWorm.size() ||
        map.board.worm.size() != listPosPartWorm.size())
        return;
    // The engine decides the whole step on the board as it stands now (a rebuilt one, when the
    // board was built again since the move); the scene plays its events in their order.
    rules::Phase<rules::GravityEvents> phase = rules::GravityStep(map.board);
    const rules::GravityEvents& e = phase.events;
    // A win returns before the new board is taken over, so this step's falls and hazard are not
    // played.
    if (e.won) {
        // Called to fill listEnoughDistanceFinish; the win itself is already decided, so the
        // result is ignored.
        CheckEnoughDistanceFinish();
        map.isGamePlay = false;
        StartRoutine(FinishLevel());
        return;
    }
    // Reads the worm from phase.board, so it must come before that board is moved out on the next
    // line.
    phases.Fell(phase, engine().clock.time, engine().clock.deltaTime);
    map.board = std::move(phase.board);
    auto stonesPass = [&](const std::vector<rules::StoneFall>& falls) {
        if (map.listStone.empty()) return;
        // Listeners can read the falls only while the event runs; the list is emptied right after,
        // so one pass can't leak into the next.
        map.stonesPass = falls;
        map.checkStoneMoveDown.Invoke();
        map.stonesPass.clear();
    };
    // Death ends play but not the step: stones and worm still finish their falls below.
    if (e.hazard) DieOnHazard();
    stonesPass(e.firstPass);
    listDistanceDown = map.board.support;

    size_t n = listPosPartWorm.size();
    if (e.worm == rules::WormFall::Stands) {
        stonesPass(e.secondPass);
        // A standing worm gets control back here. After a hazard this doesn't reopen play, as the
        // cleared isGamePlay still stops moves.
        for (size_t i = n; i-- > 0;)
            if (auto* p = listPartWorm[i].get()) p->canControl = true;
        map.CheckMirrors("the gravity step");
        return;
    }
    for (size_t i = n; i-- > 0;) {
        listPosPartWorm[i] = map.PositionOf(map.board.worm[i]);
        // The flag is true for a fall and false for a move or crawl step.
        if (auto* p = listPartWorm[i].get()) p->EventMove(true, listPosPartWorm[i]);
    }
    if (e.worm == rules::WormFall::FallsOut) {
        map.isGamePlay = false;
        StartRoutine(ShowWinLoseGame(false, timeMove));
    }
    // Second-pass stones are played after the worm has been sent down, keeping the engine's order
    // of events.
    stonesPass(e.secondPass);
    ChangeAniHeadWorm(StateWorm::Idle);
    Invoke("DelayPlaySoundDrop", timeMove);
    map.CheckMirrors("the gravity step");
}

void WormManager::DelayPlaySoundDrop() {
    PlayClip(&AudioManager::audioClipWormDrop);
    // More than a sound: the landing's hazard test runs from here, so dropping this call would let
    // the worm land on a hazard unharmed.
    CheckCollisionThorn();
}

// ---------------------------------------------------------------- apples, hazards, the exit

void WormManager::EatApple() {
    MapManager& map = *MapManager::instance;
    GameObject* part = engine().Instantiate(map.prfWorm, map.GamePlay.get());
    part->SetLocalPosition(Vec3(savePosPartLast, 0));
    listPosPartWorm.push_back(savePosPartLast);
    PartManager* pm = part->GetComponent<PartManager>();
    // Added even when the component is missing, so that the two lists stay the same length; users
    // of the list test for null.
    listPartWorm.emplace_back(pm);
    size_t n = listPosPartWorm.size();
    // The new segment's index is n - 1, so an odd n means an even index. Growing from 4 to 5 gives
    // index 4 and "EatDuoiNhat", in step with the "DuoiNhat" that ChangeImagePart picks for an
    // even tail.
    if (pm && pm->aniPart) pm->aniPart->SetTrigger(n % 2 == 1 ? "EatDuoiNhat" : "EatDuoiDam");
    ChangeAniHeadWorm(StateWorm::Eat);
    PlayClip(&AudioManager::audioClipEat);
}

void WormManager::CheckCollisionThorn() {
    const MapManager& map = *MapManager::instance;
    if (map.board.worm.size() != listPosPartWorm.size()) return;
    rules::Phase<rules::LandingEvents> landing = rules::LandingStep(map.board);
    // Closes the recorded drop, and does nothing if no drop is on record.
    phases.Landed(engine().clock.time);
    if (landing.events.hazard) DieOnHazard();
}

void WormManager::DieOnHazard() {
    MapManager& map = *MapManager::instance;
    // Besides refusing new moves, this makes the next DropStaleMoves empty the queue.
    map.isGamePlay = false;
    PlayClip(&AudioManager::audioClipThorn);
    ChangeAniHeadWorm(StateWorm::Die);
    StartRoutine(ShowWinLoseGame(false, 2));
}

bool WormManager::CheckEnoughDistanceFinish() {
    const MapManager& map = *MapManager::instance;
    listEnoughDistanceFinish.clear();
    for (rules::Cell cell : map.board.worm)
        if (std::optional<int> free = map.board.FreeCellsBelow(cell, rules::kRestsAtExit))
            listEnoughDistanceFinish.push_back(*free + 1);
    return rules::ExitRuleHolds(map.board);
}

Routine WormManager::FinishLevel() {
    MapManager& map = *MapManager::instance;
    if (DailyManager* daily = DailyManager::instance; daily && daily->Active()) {
        // A daily win leaves the level counters as they are.
        daily->Won(map.MovesMade());
    } else {
        map.SaveBestMoves();
        // Compares LevelNow before the block below advances it. With both at 7 of 20, both become
        // 8; replaying level 3 with LevelPlayer at 7 only moves LevelNow to 4. On the last level
        // neither changes.
        if (InfoPlayer::LevelNow == InfoPlayer::LevelPlayer && InfoPlayer::LevelNow < map.allLevel) {
            InfoPlayer::LevelPlayer = InfoPlayer::LevelNow + 1;
            InfoPlayer::SetInt("LevelPlayer", InfoPlayer::LevelPlayer);
        }
        if (InfoPlayer::LevelNow < map.allLevel) {
            InfoPlayer::LevelNow = InfoPlayer::LevelNow + 1;
            InfoPlayer::SetInt("LevelNow", InfoPlayer::LevelNow);
        }
    }
    // Runs beside the crawl, so the panel comes after 2 seconds however long the worm is.
    StartRoutine(ShowWinLoseGame(true, 2));
    countPartFinish = 0;
    isCrawling_ = true;
    GameObject* exit = map.finishGame.get();
    for (size_t i = 0; i < listPartWorm.size(); ++i) {
        GameObject* seg = Segment(i);
        if (!seg || !exit) continue;
        seg->SetParent(exit, true);
        // Positions are read again after the change of parent, so the crawl steps are counted in
        // the exit's own coordinates.
        listPosPartWorm[i] = seg->LocalPosition().xy();
    }
    for (;;) {
        MoveWorm(dir);
        // Step k turns masking on for segment k, head first. Four segments make four steps, and
        // the finish clip plays after four waits of timeMove.
        if (GameObject* seg = Segment(static_cast<size_t>(countPartFinish)))
            if (auto* img = seg->GetComponent<Image>()) img->maskable = true;
        ++countPartFinish;
        co_await WaitSeconds(timeMove);
        if (countPartFinish >= static_cast<int>(listPartWorm.size())) {
            PlayClip(&AudioManager::audioClipFinish);
            co_return;
        }
    }
}

Routine WormManager::ShowWinLoseGame(bool _isWin, float _timeDelay) {
    // Raised before the wait and lowered after it, so LoseCardDue covers just the time until the
    // panel loads.
    if (!_isWin) loseCardDue_ = true;
    co_await WaitSeconds(_timeDelay);
    loseCardDue_ = false;
    if (UiManager* ui = UiManager::instance) ui->LoadPanel(_isWin ? ui->panelWin.get() : ui->panelLose.get());
}

// ---------------------------------------------------------------- poses and pictures

float WormManager::GetAngleFromVector(Vec2 _dir) {
    float a = AngleOf(_dir);
    // Keeps the angle above 0 and up to 360: right gives 360 rather than 0, and down gives 270.
    if (a <= 0) a += 360;
    return a;
}

void WormManager::RotatePart() {
    size_t n = listPartWorm.size();
    if (n == 0 || listPosPartWorm.size() != n) return;
    if (GameObject* head = Segment(0)) head->SetWorldEuler({0, 0, GetAngleFromVector(dir)});
    // Goes from head to tail because a straight segment copies the angle of the one ahead, which
    // must already be posed.
    for (size_t i = 0; i < n; ++i) {
        int mid = i + 1 < n ? static_cast<int>(i + 1) : -1;
        int bot = i + 2 < n ? static_cast<int>(i + 2) : -1;
        CheckDirRotate(static_cast<int>(i), mid, bot);
    }
    // The loop poses only segments with a neighbour on both sides, so the tail is turned here,
    // toward the segment ahead of it.
    if (n >= 2)
        if (GameObject* tail = Segment(n - 1))
            tail->SetLocalEuler({0, 0, AngleOf(listPosPartWorm[n - 2] - listPosPartWorm[n - 1])});
}

void WormManager::CheckDirRotate(int _indexPartTop, int _indexPartMid, int _indexPartBot) {
    if (_indexPartTop >= 0 && _indexPartMid >= 0 && _indexPartBot >= 0) {
        Vec2 top = listPosPartWorm[static_cast<size_t>(_indexPartTop)];
        Vec2 mid = listPosPartWorm[static_cast<size_t>(_indexPartMid)];
        Vec2 bot = listPosPartWorm[static_cast<size_t>(_indexPartBot)];
        GameObject* midObj = Segment(static_cast<size_t>(_indexPartMid));
        GameObject* topObj = Segment(static_cast<size_t>(_indexPartTop));
        if (midObj && topObj) {
            Ref<GameObject> midRef(midObj);
            auto it = std::find(listPartCuverd.begin(), listPartCuverd.end(), midRef);
            if ((top.x == mid.x && mid.x == bot.x) || (top.y == mid.y && mid.y == bot.y)) {
                // A straight run takes the angle ahead and leaves the corner list, which
                // ChangeImagePart uses to choose pictures.
                midObj->SetLocalEuler({0, 0, topObj->LocalEuler().z});
                if (it != listPartCuverd.end()) listPartCuverd.erase(it);
            } else {
                // Unit steps toward the head: w enters the corner and u leaves it. For bot (0,0),
                // mid (1,0), top (1,1) and pitch 1, w is (1,0), u is (0,1) and wLeft is (0,1), so
                // this is a left turn with z = 90 - 90 = 0.
                Vec2 u = (top - mid) / sizePart;
                Vec2 w = (mid - bot) / sizePart;
                Vec2 wLeft{-w.y, w.x};  // w turned a quarter counterclockwise
                bool neighbours = SamePlace({std::fabs(u.x) + std::fabs(u.y), 0}, {1, 0}) &&
                                  SamePlace({std::fabs(w.x) + std::fabs(w.y), 0}, {1, 0});
                if (!neighbours) {
                    toRotation = {0, 0, AngleOf(top - mid) - 90};
                } else if (SamePlace(u, wLeft)) {
                    toRotation = {0, 0, AngleOf(u) - 90};
                } else {
                    // A right turn reuses the corner picture flipped about y: with w (0,1) and u
                    // (1,0), z is 90 - 0 = 90.
                    toRotation = {0, 180, 90 - AngleOf(u)};
                }
                midObj->SetLocalEuler(toRotation);
                // Added only when absent, so a corner that stays a corner is listed once.
                if (it == listPartCuverd.end()) listPartCuverd.push_back(midRef);
            }
        }
    }
    // Each segment's turn asks for the picture update; the asks of one pose all fall due together
    // and do the same, so one is scheduled. (One per segment made a long worm's move cubic.)
    if (pictureUpdateFrame_ != engine().clock.frame) {
        pictureUpdateFrame_ = engine().clock.frame;
        Invoke("DelayChangeImagePart", 0.01f);
    }
}

void WormManager::DelayChangeImagePart() {
    ChangeImagePart();
}

void WormManager::ChangeImagePart() {
    size_t n = listPartWorm.size();
    // A set keeps each lookup below cheap, however many corners a long worm has.
    std::unordered_set<const GameObject*> corners;
    for (auto& c : listPartCuverd)
        if (c) corners.insert(c.get());
    for (size_t i = 0; i < n; ++i) {
        PartManager* p = listPartWorm[i].get();
        Animator* a = p ? p->aniPart.get() : nullptr;
        if (i == 0) {
            ChangeAniHeadWorm(StateWorm::Idle);
            continue;
        }
        if (!a) continue;
        // Neighbours alternate by index parity. The worm grows at the back, so a segment keeps its
        // index and its parity.
        bool odd = i % 2 == 1;
        if (i == n - 1) {
            a->SetTrigger(odd ? "DuoiDam" : "DuoiNhat");
        } else {
            bool corner = corners.count(&p->gameObject()) > 0;
            a->SetTrigger(corner ? (odd ? "CongDam" : "CongNhat") : (odd ? "DaiDam" : "DaiNhat"));
        }
    }
}

void WormManager::ChangeAniHeadWorm(StateWorm _state) {
    PartManager* head = listPartWorm.empty() ? nullptr : listPartWorm[0].get();
    Animator* a = head ? head->aniPart.get() : nullptr;
    if (!a) return;
    switch (_state) {
        case StateWorm::Die:
            a->SetTrigger("Die");
            break;
        case StateWorm::Eat:
            a->SetTrigger("Eat");
            break;
        // No trigger here: the open state is the "HaMom" bool, which the Idle case sets.
        case StateWorm::HaMom:
            break;
        case StateWorm::Idle: {
            const MapManager& map = *MapManager::instance;
            if (map.board.worm.empty()) break;
            rules::Cell h = map.board.worm[0];
            for (rules::Move m : {rules::Move::Up, rules::Move::Down, rules::Move::Left, rules::Move::Right})
                if (map.ThingsAt(h + rules::Direction(m)) & rules::kApple) {
                    // An apple in any of the four cells beside the head is enough, whichever way
                    // it faces; diagonals don't count. The return skips the "Head" trigger and the
                    // reset below.
                    a->SetBool("HaMom", true);
                    return;
                }
            a->SetTrigger("Head");
            // The bool holds until it is set again, so it must be cleared once no apple is near.
            a->SetBool("HaMom", false);
            break;
        }
    }
}
