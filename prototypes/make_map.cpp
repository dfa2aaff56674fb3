// The grid snake prototype.
#include "prototypes/make_map.h"

#include <algorithm>

#include "platform/core/engine.h"

using namespace platform;

// Builds an n by n board and moves a snake over it by key presses, with growth on fruit and a fall
// after each step. A cell's index is column * n + row, so adding n goes right and adding 1 goes
// up. The snake's cells, head first, and its images are parallel lists that must grow together.
// Start fills the board positions that every later placement looks up.
void MakeMap::Start() {
    int n = areaResolutionMap;
    GameObject* parent = parentMap.get();
    gameBlocksMap.assign(static_cast<size_t>(n * n), Vec2{});
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            Vec2 pos{100.0f * static_cast<float>(c), 100.0f * static_cast<float>(r)};
            gameBlocksMap[static_cast<size_t>(c * n + r)] = pos;
            engine().Instantiate(boxMap, parent)->SetLocalPosition(pos);
        }
    // Centres the board on its parent: with n = 10 the offset is -450, so cell centres run from
    // -450 to 450.
    int a = 50 - (100 * n) / 2;
    parent->SetLocalPosition(Vec3{static_cast<float>(a), static_cast<float>(a), 0});
    for (int g : groundCoordinates) {
        if (g < 0 || g >= n * n) continue;
        GameObject* block = engine().Instantiate(prfMap, parent);
        block->SetLocalPosition(gameBlocksMap[static_cast<size_t>(g)]);
        block->SetAsLastSibling();
    }
    snakeCoordinates = snakeFirst;
    for (int cell : snakeCoordinates) AddSegment(cell);
    SetPictures();
    PlaceFruit();
}

GameObject* MakeMap::AddSegment(int cell) {
    GameObject* part = engine().Instantiate(partSnake, parentMap.get());
    imgPart.emplace_back(part->GetComponent<Image>());
    // A cell outside the board leaves the new part where it was created.
    if (cell >= 0 && cell < static_cast<int>(gameBlocksMap.size()))
        part->SetLocalPosition(gameBlocksMap[static_cast<size_t>(cell)]);
    part->SetAsLastSibling();
    return part;
}

// The head takes picture 0, the last segment 2 and those between 1, so four segments show 0, 1, 1,
// 2. Growth needs a new call, because the former last segment becomes a middle one.
void MakeMap::SetPictures() {
    if (sprPartSnake.size() < 3) return;
    for (size_t i = 0; i < imgPart.size(); ++i)
        if (Image* img = imgPart[i].get())
            img->sprite = sprPartSnake[i == 0 ? 0 : i + 1 == imgPart.size() ? 2 : 1];
}

void MakeMap::PlaceFruit() {
    GameObject* f = fruit.get();
    // Index 52 must exist, which takes a board of at least 8 by 8. With n = 10 it is column 5, row
    // 2.
    if (!f || gameBlocksMap.size() <= 52) return;
    f->SetLocalPosition(gameBlocksMap[52]);
    f->SetAsLastSibling();
}

bool MakeMap::IsSnake(int cell) const {
    return std::find(snakeCoordinates.begin(), snakeCoordinates.end(), cell) != snakeCoordinates.end();
}

bool MakeMap::IsGround(int cell) const {
    return std::find(groundCoordinates.begin(), groundCoordinates.end(), cell) != groundCoordinates.end();
}

void MakeMap::Update() {
    Engine& e = engine();
    int n = areaResolutionMap;
    // Each key is tested on its own, so two pressed in one frame make two moves, the second from
    // the new head.
    if (e.IsKeyPressed(Key::Right)) MoveTo(snakeCoordinates[0] + n);
    if (e.IsKeyPressed(Key::Left)) MoveTo(snakeCoordinates[0] - n);
    if (e.IsKeyPressed(Key::Up)) MoveTo(snakeCoordinates[0] + 1);
    if (e.IsKeyPressed(Key::Down)) MoveTo(snakeCoordinates[0] - 1);
}

void MakeMap::MoveTo(int t) {
    int n = areaResolutionMap;
    int cells = static_cast<int>(gameBlocksMap.size());
    // Past the left or right edge there is no cell.
    if (snakeCoordinates.empty() || t < 0 || t >= cells) return;
    // The tail's cell counts as taken, although the tail would leave it in this move.
    if (IsSnake(t) || IsGround(t)) return;
    GameObject* f = fruit.get();
    bool eat = f && SamePlace(f->LocalPosition().xy(), gameBlocksMap[static_cast<size_t>(t)]);
    // The -1 only makes room: the shift below overwrites it with the old tail. Eating at 8 turns
    // 7, 6, 5 into 8, 7, 6, 5.
    if (eat) snakeCoordinates.push_back(-1);
    // Runs from the back so that each cell is copied before it is overwritten.
    for (size_t i = snakeCoordinates.size() - 1; i >= 1; --i) snakeCoordinates[i] = snakeCoordinates[i - 1];
    snakeCoordinates[0] = t;
    if (eat) {
        AddSegment(snakeCoordinates.back());
        SetPictures();
        PlaceFruit();
    }
    auto placeAll = [&] {
        for (size_t i = 0; i < snakeCoordinates.size() && i < imgPart.size(); ++i)
            if (Image* img = imgPart[i].get())
                img->gameObject().SetLocalPosition(gameBlocksMap[static_cast<size_t>(snakeCoordinates[i])]);
    };
    placeAll();
    // Gravity: each segment counts the steps down to ground or to row 1; the snake drops by the
    // smallest count that is not 0, less one.
    int d = 0;
    // With n = 10, a segment at 34 above ground at 32 counts 2, which allows a drop of 1 to rest
    // on 33.
    for (int cell : snakeCoordinates) {
        int count = 0;
        for (int k = 0; cell - k >= 0; ++k) {
            int below = cell - k;
            if ((k > 0 && IsGround(below)) || below % n == 1) {
                count = k;
                break;
            }
        }
        if (count != 0 && (d == 0 || count < d)) d = count;
    }
    // A smallest count of 1 means that a segment already rests on something, and 0 that none gave
    // a distance; neither moves the snake.
    if (d >= 2) {
        for (int& cell : snakeCoordinates) cell -= d - 1;
        placeAll();
    }
}
