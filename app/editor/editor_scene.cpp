// The layouts of the editor's scenes.
#include "app/editor/editor_scene.h"

#include "app/editor/level_editor.h"
#include "app/game/layout/kit.h"
#include "levels/user_levels.h"
#include "platform/ui/ui.h"

using namespace platform;

namespace {

using layout::AddImage;
using layout::AddText;
using layout::LabelStyle;
using layout::Node;

const char* kIconEdit = "art/ui/icon_edit.svg";
const char* kIconMyLevels = "art/ui/icon_mylevels.svg";
const char* kBlue = "art/ui/btn_blue.svg";
const char* kGreen = "art/ui/btn_green.svg";
const char* kOrange = "art/ui/btn_orange.svg";
const char* kRed = "art/ui/btn_red.svg";
// The least side of a control: 44 CSS pixels where the canvas's 1080 units span a 360-pixel phone.
constexpr float kMinTouch = 132;

// A button of the kit, its label set in a size of its own when one is given.
// Its label shrinks rather than run over the button's sides.
GameObject* EditorButton(Engine& e, GameObject* parent, layout::ButtonDef def, float labelSize = 0) {
    // The definition is taken by value and moved on, so def is spent after this line and nothing
    // below may read it.
    GameObject* b = layout::MakeButton(e, parent, std::move(def));
    // A button without a child called "label" skips this step, so a labelSize given for it has no
    // effect.
    if (GameObject* l = b->Find("label")) {
        auto* t = l->GetComponent<Text>();
        // At 0, the default, the size chosen by the kit stays as it is.
        if (labelSize > 0) t->fontSize = labelSize;
        t->shrinkToFit = true;
    }
    // Handed back so that a caller can hang more on the button or keep it to show and hide: the
    // palette puts an icon and a number on its tiles, and the list takes the label out of its
    // confirm button.
    return b;
}

// A label whose text is the player's (a level's name, a message naming a file): it may be longer
// than the label was made for, and then shrinks to stay inside it, clear of the controls around.
Text* FittedText(GameObject* o, const std::string& text, float fontSize,
                 LabelStyle style = LabelStyle::OnColour) {
    Text* t = AddText(o, text, fontSize, style);
    t->shrinkToFit = true;
    return t;
}

// A ribbon of the kit, whose title the editor changes.
Text* Ribbon(Engine& e, GameObject* parent, Vec2 pos, Vec2 size, const std::string& title, float fontSize) {
    layout::Ribbon(e, parent, pos, size, title, fontSize);
    // The title is fetched by its path under the parent, and the result is used unchecked. The
    // path must therefore match the names the kit gives its nodes, and the ribbon must be built
    // first.
    Text* t = parent->Find("header/title")->GetComponent<Text>();
    t->shrinkToFit = true;
    return t;
}

// ---------------------------------------------------------------- the editor

void BuildEditorPanel(Engine& e, GameObject* panel, LevelEditor* ed) {
    // Positions are offsets from the parent's centre, y growing upwards: this bar stands at 850,
    // the actions row at -790. Handlers capture the plain pointer ed, so the LevelEditor must live
    // as long as the panel's buttons.
    GameObject* top = Node(e, "TopBar", panel, {0, 850});
    EditorButton(e, top, {.name = "EventHome", .pos = {-440, 0}, .icon = art::kIconHome, .onClick = [ed] {
                              ed->GoHome();
                          }});
    // As wide as the buttons beside it leave, for a name of up to 24 characters.
    ed->txtTitle = Ribbon(e, top, {0, 0}, {700, 150}, "New level", 60);
    // The title is the level's name: a tap on it renames the level.
    if (GameObject* header = top->Find("header")) {
        // The ribbon is a picture, not one of the kit's buttons, so it is made a target for taps
        // and given a Button of its own.
        header->GetComponent<Image>()->raycastTarget = true;
        header->AddComponent<Button>()->AddListener([ed] { ed->ShowRename(true); });
    }
    EditorButton(e, top, {.name = "OpenMyLevels", .pos = {440, 0}, .icon = kIconMyLevels, .onClick = [ed] {
                              ed->OpenMyLevels();
                          }});

    // Three lines of text are stacked under the ribbon, which ends at 775. By centre and height
    // the status covers 693 to 773, the figures 583 to 691 and the message 502 to 578, so a taller
    // line needs the others moved.
    ed->txtStatus = FittedText(Node(e, "txtStatus", panel, {0, 733}, {1040, 80}), "", 44);
    ed->txtFigures = FittedText(Node(e, "txtFigures", panel, {0, 637}, {1040, 108}), "", 28);
    ed->txtFigures->outlineWidth = 4;
    ed->txtMessage = FittedText(Node(e, "txtMessage", panel, {0, 540}, {1040, 76}), "", 30);
    ed->txtMessage->outlineWidth = 4;

    // The board's outline: an ink rectangle just larger than the board, behind it.
    GameObject* frame = Node(e, "gridFrame", panel, {0, 30}, {1016, 956});
    AddImage(frame, nullptr, Color::Hex(layout::kInk));
    GameObject* grid = Node(e, "EditorGrid", panel, {0, 30}, {1000, 940});
    // White with an alpha of 0: nothing is seen, but the image gives the grid a surface that takes
    // the pointer over its whole 1000 x 940.
    AddImage(grid, nullptr, Color{1, 1, 1, 0})->raycastTarget = true;
    grid->AddComponent<EditorGrid>()->editor = ed;
    ed->grid = grid;
    ed->gridFrame = frame;

    // The board's size, and the card of its edges.
    GameObject* size = Node(e, "Size", panel, {0, -515});
    // Builds "less", value, "more" from the centre x of the first button; for Width at -472 the
    // number stands at -342 and the plus at -212. The text goes into the editor's own field
    // through the reference. The handlers copy change, since the parameter is gone by the time a
    // button is pressed.
    auto row = [&](const std::string& what, float x, Ref<Text>& value, std::function<void(int)> change) {
        EditorButton(e, size,
                     {.name = what + "Less",
                      .pos = {x, 0},
                      .size = {kMinTouch, kMinTouch},
                      .label = "-",
                      .onClick = [change] { change(-1); }},
                     56);
        value = AddText(Node(e, "txt" + what, size, {x + 130, 0}, {128, 80}), "", 36);
        EditorButton(e, size,
                     {.name = what + "More",
                      .pos = {x + 260, 0},
                      .size = {kMinTouch, kMinTouch},
                      .label = "+",
                      .onClick = [change] { change(1); }},
                     56);
    };
    // The two groups and the Edges button share one line: Width's plus ends at -146 and Height's
    // minus begins at -124, Height's plus ends at 268 and Edges begins at 286.
    row("Width", -472, ed->txtWidth, [ed](int by) { ed->ChangeWidth(by); });
    row("Height", -58, ed->txtHeight, [ed](int by) { ed->ChangeHeight(by); });
    EditorButton(e, size,
                 {.name = "Edges",
                  .pos = {408, 0},
                  .size = {244, kMinTouch},
                  .background = kBlue,
                  .label = "Edges",
                  .onClick = [ed] { ed->ShowEdges(true); }},
                 40);

    // The palette: one tile per thing, its key in the corner, eight to the row. With more tools than
    // that the eraser keeps the row's end, the slot before it turns to the next page of kinds, and
    // the kinds take the six slots before, a page at a time.
    GameObject* palette = Node(e, "Palette", panel, {0, -655});
    constexpr int kSlots = 8;
    const bool paged = kEditorToolCount > kSlots;
    // Two slots are given up when paging: slot 6 to the More button and slot 7 to the eraser. That
    // leaves 6 kinds to a page; without paging all 8 slots hold tools.
    const int perPage = paged ? kSlots - 2 : kSlots;
    // Centres run from -469 for slot 0 to 469 for slot 7. A step of 134 leaves 2 units between
    // tiles 132 wide.
    auto slotX = [](int slot) { return -469.0f + 134.0f * static_cast<float>(slot); };
    // key counts all tools from 1 and gives the number in the corner, while kindIndex counts just
    // the kinds that are paged, so the eraser leaves no gap among them.
    int key = 1, kindIndex = 0;
    for (EditorTool tool : kEditorTools) {
        int slot = key - 1, page = -1;  // -1: on every page
        if (paged && tool == EditorTool::Erase) {
            // The eraser keeps page -1 and takes the last slot, wherever it stands in
            // kEditorTools.
            slot = kSlots - 1;
        } else if (paged) {
            // The slot must be worked out before kindIndex is raised on the next line. The eighth
            // kind, with kindIndex 7, gets slot 7 % 6 = 1 on page 7 / 6 = 1.
            slot = kindIndex % perPage;
            page = kindIndex++ / perPage;
        }
        GameObject* tile = EditorButton(e, palette,
                                        {.name = EditorToolName(tool),
                                         .pos = {slotX(slot), 0},
                                         .size = {kMinTouch, kMinTouch},
                                         .background = art::kShopTile,
                                         .onClick = [ed, tool] { ed->ChooseTool(tool); }});
        // The gear's picture is put together by a helper of the kit, so it cannot go through
        // EditorToolPicture as the other tools do.
        GameObject* icon = Node(e, "icon", tile, {0, 2}, {92, 92});
        if (tool == EditorTool::Gear)
            layout::AddGearPicture(e, icon, 92, true);
        else
            AddImage(icon, EditorToolPicture(tool))->preserveAspect = true;
        // The number is the tool's place in kEditorTools, the eraser counted, and not its slot on
        // the page. From the tenth tool on there is no number, as one digit no longer holds it.
        if (key <= 9)
            AddText(Node(e, "key", tile, {42, -42}, {40, 40}), std::to_string(key), 28)->outlineWidth = 4;
        // The two lists run in parallel, in the order of kEditorTools: palettePageOf[i] is the
        // page of paletteTiles[i]. Both must be appended to for each tile, or pages and tiles
        // drift apart.
        ed->paletteTiles.emplace_back(tile);
        ed->palettePageOf.push_back(page);
        ++key;
    }
    // This button is left out of paletteTiles, so it belongs to no page and has no entry in
    // palettePageOf.
    if (paged)
        EditorButton(e, palette,
                     {.name = "MoreTools",
                      .pos = {slotX(kSlots - 2), 0},
                      .size = {kMinTouch, kMinTouch},
                      .background = kBlue,
                      .label = "More",
                      .onClick = [ed] { ed->TurnPalette(); }},
                     34);
    // At 148 units against a tile's 132, the marker stands out by 8 on each side. It is one object
    // for the whole palette, a sibling of the tiles rather than a child of one.
    GameObject* marker = Node(e, "selected", palette, {0, 0}, {148, 148});
    AddImage(marker, art::kShopTileSelected);
    ed->selection = marker;
    // Until this call the tiles of all pages lie on the same slots, kinds 0 and 6 both in slot 0
    // for instance. It comes last because the tiles, their pages and the marker must all be in
    // place first.
    ed->ShowPalettePage(0);

    // The five places fill the width from -525 to 520 with gaps of 5 to 10 units, so a wider
    // button means moving its neighbours.
    GameObject* actions = Node(e, "Actions", panel, {0, -790});
    EditorButton(e, actions,
                 {.name = "Undo",
                  .pos = {-430, 0},
                  .size = {190, kMinTouch},
                  .background = kBlue,
                  .label = "Undo",
                  .onClick = [ed] { ed->Undo(); }},
                 40);
    EditorButton(e, actions,
                 {.name = "Redo",
                  .pos = {-235, 0},
                  .size = {190, kMinTouch},
                  .background = kBlue,
                  .label = "Redo",
                  .onClick = [ed] { ed->Redo(); }},
                 40);
    ed->btnSolution = EditorButton(e, actions,
                                   {.name = "ShowSolution",
                                    .pos = {-15, 0},
                                    .size = {240, kMinTouch},
                                    .background = kOrange,
                                    .label = "Solution",
                                    .onClick = [ed] { ed->ShowSolution(); }},
                                   40);
    // In the Solution button's place: the one is shown for a solved board, the other for a board
    // whose search gave up at its budget.
    ed->btnKeepSearching = EditorButton(e, actions,
                                        {.name = "KeepSearching",
                                         .pos = {-15, 0},
                                         .size = {240, kMinTouch},
                                         .background = kOrange,
                                         .label = "Keep\nsearching",  // in two lines, to be read on a phone
                                         .onClick = [ed] { ed->KeepSearching(); }},
                                        36);
    // Both buttons stand at -15 with the same size; this one starts hidden so that the two do not
    // lie on each other.
    ed->btnKeepSearching->SetActive(false);
    EditorButton(e, actions,
                 {.name = "TestPlay",
                  .pos = {215, 0},
                  .size = {210, kMinTouch},
                  .background = kGreen,
                  .label = "Play",
                  .onClick = [ed] { ed->TestPlay(); }},
                 44);
    EditorButton(e, actions,
                 {.name = "Save",
                  .pos = {425, 0},
                  .size = {190, kMinTouch},
                  .background = kBlue,
                  .label = "Save",
                  .onClick = [ed] { ed->Save(); }},
                 40);
    // The edges of the board: each side grown or cut, the content moved, the board mirrored.
    GameObject* edges = Node(e, "edges", panel, {0, 0}, layout::kFullScreen);
    // The half-clear ink covers the whole screen and dims the editor, and the blocker on the same
    // object keeps taps beside the card from reaching the board. The card is its child, so hiding
    // this one object hides everything.
    AddImage(edges, nullptr, Color::Hex(layout::kInk, 0.5f));
    edges->AddComponent<InputBlocker>();
    GameObject* card = Node(e, "card", edges, {0, 0}, {1000, 900});
    AddImage(card, art::kPanel);
    AddText(Node(e, "title", card, {0, 360}, {900, 80}), "The board's edges", 52, LabelStyle::OnPanel);
    struct SideRow {
        const char* name;
        EditorBoard::Side side;
        Vec2 at;
    };
    // The position is the middle of a group, from which the loop sets the name at -150, minus at
    // +10 and plus at +150. For Left that gives -400, -240 and -100; for Right 100, 260 and 400.
    const SideRow kSides[] = {{"Left", EditorBoard::Side::Left, {-250, 200}},
                              {"Right", EditorBoard::Side::Right, {250, 200}},
                              {"Bottom", EditorBoard::Side::Bottom, {-250, 40}},
                              {"Top", EditorBoard::Side::Top, {250, 40}}};
    for (const SideRow& r : kSides) {
        AddText(Node(e, std::string("txt") + r.name, card, r.at + Vec2{-150, 0}, {160, 70}), r.name, 40,
                LabelStyle::OnPanel);
        // A step of -1 cuts a line off that side and 1 adds one, under names such as "LeftLess"
        // and "LeftMore". The handler copies side and by, since the table and the loop variables
        // end with this function.
        for (int by : {-1, 1})
            EditorButton(e, card,
                         {.name = std::string(r.name) + (by < 0 ? "Less" : "More"),
                          .pos = r.at + Vec2{by < 0 ? 10.0f : 150.0f, 0},
                          .size = {kMinTouch, kMinTouch},
                          .label = by < 0 ? "-" : "+",
                          .onClick = [ed, side = r.side, by] { ed->Grow(side, by); }},
                         56);
    }
    AddText(Node(e, "txtShift", card, {-380, -120}, {200, 70}), "Move", 40, LabelStyle::OnPanel);
    struct ShiftButton {
        const char* name;
        int dx, dy;
        const char* icon;
        float turn;
    };
    // A dy of 1 is up, as in the layout. Up and down reuse the arrow that points right: a turn of
    // 90 is anticlockwise and makes it point up, -90 makes it point down.
    const ShiftButton kShifts[] = {{"ShiftLeft", -1, 0, art::kIconPrev, 0},
                                   {"ShiftRight", 1, 0, art::kIconNext, 0},
                                   {"ShiftUp", 0, 1, art::kIconNext, 90},
                                   {"ShiftDown", 0, -1, art::kIconNext, -90}};
    // The four arrows stand at -200, -40, 120 and 280, right of the word "Move".
    float sx = -200;
    for (const ShiftButton& b : kShifts) {
        EditorButton(e, card,
                     {.name = b.name,
                      .pos = {sx, -120},
                      .size = {kMinTouch, kMinTouch},
                      .icon = b.icon,
                      .iconTurn = b.turn,
                      .onClick = [ed, dx = b.dx, dy = b.dy] { ed->Shift(dx, dy); }});
        sx += 160;
    }
    EditorButton(e, card,
                 {.name = "Mirror",
                  .pos = {-200, -300},
                  .size = {340, 140},
                  .background = kOrange,
                  .label = "Mirror",
                  .onClick = [ed] { ed->Mirror(); }},
                 44);
    // Done just closes the card. There is nothing to apply, as the buttons above call the editor
    // at the moment they are pressed.
    EditorButton(e, card,
                 {.name = "Done",
                  .pos = {200, -300},
                  .size = {340, 140},
                  .background = kGreen,
                  .label = "Done",
                  .onClick = [ed] { ed->ShowEdges(false); }},
                 44);
    // Hidden after it is built; the Edges button brings it up through ShowEdges, which needs the
    // pointer stored on the next line.
    edges->SetActive(false);
    ed->edges = edges;

    // Renaming: the name being typed and a keyboard of its own, which a phone has not otherwise.
    GameObject* rename = Node(e, "rename", panel, {0, 0}, layout::kFullScreen);
    AddImage(rename, nullptr, Color::Hex(layout::kInk, 0.5f));
    rename->AddComponent<InputBlocker>();
    GameObject* sheet = Node(e, "card", rename, {0, 0}, {1060, 1520});
    AddImage(sheet, art::kPanel);
    AddText(Node(e, "title", sheet, {0, 610}, {900, 70}), "The level's name", 48, LabelStyle::OnPanel);
    ed->txtRename = FittedText(Node(e, "txtName", sheet, {0, 500}, {960, 90}), "", 56, LabelStyle::OnPanel);
    // Forty keys, seven to a row, make five full rows and a sixth of five. The sixth row's keys
    // end at -426 and the row of wide keys below begins at -434, so there is no room for a seventh
    // row at this spacing.
    const std::string keys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'-!?";
    for (size_t k = 0; k < keys.size(); ++k) {
        std::string key(1, keys[k]);
        // The column is k % 7 and the row k / 7. The key "0" has k = 26, so column 5 and row 3,
        // which puts it at x = 272, y = -80.
        float x = -408.0f + 136.0f * static_cast<float>(k % 7);
        float y = 340.0f - 140.0f * static_cast<float>(k / 7);
        EditorButton(e, sheet,
                     {.name = "key" + key,
                      .pos = {x, y},
                      .size = {kMinTouch, kMinTouch},
                      .background = kBlue,
                      .label = key,
                      .onClick = [ed, key] { ed->TypeName(key); }},
                     52);
    }
    // The first text is the key's caption and part of its name, the second is what TypeName
    // receives. A space goes in as a character like the keys above, while "shift" and "erase" are
    // whole words in the same parameter, so TypeName has to tell them from single characters.
    const std::pair<const char*, const char*> kEdit[] = {
        {"Space", " "}, {"Shift", "shift"}, {"Erase", "erase"}};
    float kx = -340;
    for (auto& [name, what] : kEdit) {
        std::string w = what;
        EditorButton(e, sheet,
                     {.name = std::string("key") + name,
                      .pos = {kx, -500},
                      .size = {300, kMinTouch},
                      .background = kBlue,
                      .label = name,
                      .onClick = [ed, w] { ed->TypeName(w); }},
                     44);
        kx += 340;
    }
    // Cancel closes the card without calling Rename.
    EditorButton(e, sheet,
                 {.name = "Cancel",
                  .pos = {-200, -640},
                  .size = {340, kMinTouch},
                  .background = kRed,
                  .label = "Cancel",
                  .onClick = [ed] { ed->ShowRename(false); }},
                 44);
    // Done calls Rename and nothing else, so closing the card after a name is taken is left to
    // Rename.
    EditorButton(e, sheet,
                 {.name = "Done",
                  .pos = {200, -640},
                  .size = {340, kMinTouch},
                  .background = kGreen,
                  .label = "Done",
                  .onClick = [ed] { ed->Rename(); }},
                 44);
    rename->SetActive(false);
    ed->renameCard = rename;
}

// ---------------------------------------------------------------- my levels

void BuildListPanel(Engine& e, GameObject* panel, MyLevels* list, LevelEditor* ed) {
    GameObject* top = Node(e, "TopBar", panel, {0, 850});
    // The way home goes through the editor from this panel too, which is why the function takes ed
    // beside list.
    EditorButton(e, top, {.name = "EventHome", .pos = {-440, 0}, .icon = art::kIconHome, .onClick = [ed] {
                              ed->GoHome();
                          }});
    // This title stays the same, so the text that Ribbon returns is not kept.
    Ribbon(e, top, {0, 0}, {600, 150}, "My levels", 64);
    EditorButton(e, top, {.name = "BackToEditor", .pos = {440, 0}, .icon = kIconEdit, .onClick = [list] {
                              list->ShowEditor();
                          }});

    list->txtEmpty = AddText(Node(e, "txtEmpty", panel, {0, 420}, {900, 200}), "", 56);
    // Every control at least kMinTouch on a side: 44 CSS pixels on a phone 360 pixels wide.
    for (int r = 0; r < MyLevels::kRowsPerPage; ++r) {
        // Rows are 220 high and 230 apart, the first centred at 620. Four of them end at -180,
        // above the page buttons that begin at -234; a fifth would be centred at -300, right on
        // those buttons.
        GameObject* row =
            Node(e, "row" + std::to_string(r), panel, {0, 620 - 230.0f * static_cast<float>(r)}, {1060, 220});
        AddImage(row, art::kPanel);
        // The name on the left, its size, proof and author in two lines on the right.
        auto* name = FittedText(Node(e, "txtName", row, {-260, 66}, {500, 64}), "", 44, LabelStyle::OnPanel);
        auto* info = FittedText(Node(e, "txtInfo", row, {255, 70}, {490, 72}), "", 30, LabelStyle::OnPanel);
        name->hAlign = HAlign::Left;
        info->hAlign = HAlign::Right;
        // The word serves as the button's name, its caption and the key by which the handler picks
        // the action, so changing a caption here means changing the comparison below as well.
        const std::pair<const char*, const char*> kButtons[] = {{"Play", kGreen},  {"Edit", kBlue},
                                                                {"Copy", kBlue},   {"Share", kOrange},
                                                                {"Export", kBlue}, {"Delete", kRed}};
        // Six buttons of 164 units at steps of 172 run from -430 to 430, with 8 units between
        // them.
        float x = -430;
        for (auto& [label, picture] : kButtons) {
            std::string what = label;
            EditorButton(e, row,
                         {.name = what,
                          .pos = {x, -34},
                          .size = {164, kMinTouch},
                          .background = picture,
                          .label = what,
                          .onClick =
                              [list, r, what] {
                                  // The handler passes r, the row's place on the page and not a
                                  // level's own number, so MyLevels has to work out which level
                                  // the row shows at that moment. Whatever matches none of the
                                  // names falls through to AskDelete: a new button needs its own
                                  // branch before the last one.
                                  if (what == "Play")
                                      list->Play(r);
                                  else if (what == "Edit")
                                      list->Edit(r);
                                  else if (what == "Copy")
                                      list->Duplicate(r);
                                  else if (what == "Share")
                                      list->Share(r);
                                  else if (what == "Export")
                                      list->Export(r);
                                  else
                                      list->AskDelete(r);
                              }},
                         34);
            x += 172;
        }
        // Appended in the order of r, so that rows[r] is the row whose buttons pass r.
        list->rows.emplace_back(row);
    }
    // The page buttons send a step, -1 here and 1 for the next one, not a page number; keeping the
    // page within its range is left to Page.
    list->btnPre = EditorButton(e, panel,
                                {.name = "btnPre",
                                 .pos = {-220, -300},
                                 .size = {kMinTouch, kMinTouch},
                                 .icon = art::kIconPrev,
                                 .onClick = [list] { list->Page(-1); }});
    list->txtPage = AddText(Node(e, "txtPage", panel, {0, -300}, {240, 80}), "", 48);
    list->btnNext = EditorButton(e, panel,
                                 {.name = "btnNext",
                                  .pos = {220, -300},
                                  .size = {kMinTouch, kMinTouch},
                                  .icon = art::kIconNext,
                                  .onClick = [list] { list->Page(1); }});
    // Tall enough for several lines: it covers -570 to -380, between the page buttons, which end
    // at -366, and Bring back, which begins at -574.
    list->txtMessage = FittedText(Node(e, "txtMessage", panel, {0, -475}, {1040, 190}), "", 32);
    list->txtMessage->outlineWidth = 4;
    list->btnBringBack = EditorButton(e, panel,
                                      {.name = "BringBack",
                                       .pos = {0, -640},
                                       .size = {420, kMinTouch},
                                       .background = kGreen,
                                       .label = "Bring back",
                                       .onClick = [list] { list->BringBack(); }},
                                      48);
    struct Bottom {
        const char* name;
        const char* label;
        std::function<void()> action;
    };
    const Bottom kBottom[] = {
        {"NewLevel", "New level", [list] { list->NewLevel(); }},
        {"Import", "Import", [list] { list->Import(); }},
        {"Paste", "Paste", [list] { list->Paste(); }},
    };
    // Three buttons of 330 units at -350, 0 and 350, with 20 between them.
    float bx = -350;
    for (const auto& [name, label, action] : kBottom) {
        // The name is turned into a std::string for the comparison in the background's line,
        // because == on two C strings compares their addresses and not their letters.
        EditorButton(e, panel,
                     {.name = name,
                      .pos = {bx, -800},
                      .size = {330, 140},
                      .background = std::string(name) == "NewLevel" ? kGreen : kBlue,
                      .label = label,
                      .onClick = action},
                     46);
        bx += 350;
    }

    // A question before a delete or before the editor's unsaved board is replaced, over the whole list.
    GameObject* confirm = Node(e, "confirm", panel, {0, 0}, layout::kFullScreen);
    // Dimmed and blocked like the editor's own cards, so that the rows beneath cannot be pressed
    // while the question is open.
    AddImage(confirm, nullptr, Color::Hex(layout::kInk, 0.5f));
    confirm->AddComponent<InputBlocker>();
    GameObject* card = Node(e, "card", confirm, {0, 0}, {760, 520});
    AddImage(card, art::kPanel);
    list->txtConfirm = AddText(Node(e, "txtConfirm", card, {0, 90}, {680, 200}), "", 48, LabelStyle::OnPanel);
    GameObject* yes = EditorButton(e, card,
                                   {.name = "Confirm",
                                    .pos = {-160, -140},
                                    .size = {280, kMinTouch},
                                    .background = kRed,
                                    .label = "Delete",
                                    .onClick = [list] { list->Confirm(); }},
                                   46);
    // One card asks both questions, so the list keeps this label to be able to reword it. The
    // lookup is unchecked and relies on the button having been made with a caption.
    list->txtYes = yes->Find("label")->GetComponent<Text>();
    EditorButton(e, card,
                 {.name = "Cancel",
                  .pos = {160, -140},
                  .size = {280, kMinTouch},
                  .background = kBlue,
                  .label = "Keep",
                  .onClick = [list] { list->Cancel(); }},
                 46);
    // Starts hidden; Confirm and Cancel are the two ways on from it, and both go through MyLevels.
    confirm->SetActive(false);
    list->confirm = confirm;
}

// Builds the "Editor" scene, also used when a share code cannot be read. The editor and My levels
// are two panels of the same size on one canvas, run by a LevelEditor and a MyLevels component.
// Those two are created first, since the panels' buttons capture their pointers and the build
// functions fill in their fields. The editor's panel is left showing; Session().showList, set by
// whoever opens the scene, is not read here.
void BuildEditor(Engine& e, const SceneSettings& set) {
    // Back from a test play: the player's own values and analytics again.
    EndTestPlay();
    GameObject* canvas = Node(e, "Canvas", nullptr, {0, 0}, {kCanvasWidth, kCanvasHeight});
    AddImage(Node(e, "Background", canvas, {0, 0}, layout::kFullScreen), art::kBackground);
    GameObject* editorPanel = Node(e, "panelEditor", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight});
    GameObject* listPanel = Node(e, "panelMyLevels", canvas, {0, 0}, {kCanvasWidth, kCanvasHeight});
    // Both components sit on objects of their own outside the canvas, so hiding a panel does not
    // switch off the code that has to show it again.
    auto* list = Node(e, "MyLevels", nullptr)->AddComponent<MyLevels>();
    auto* ed = Node(e, "LevelEditor", nullptr)->AddComponent<LevelEditor>();
    // The budget of the editor's search, in states and in seconds. maxStates must not be negative:
    // the cast to an unsigned type would turn -1 into the largest 64-bit number.
    ed->limits.maxStates = static_cast<std::uint64_t>(set.RequireInt("LevelEditor.maxStates"));
    ed->limits.maxSeconds = set.RequireFloat("LevelEditor.maxSeconds");
    // The list holds both panels, as it is the one that switches between them.
    list->panelEditor = editorPanel;
    list->panelList = listPanel;
    BuildEditorPanel(e, editorPanel, ed);
    BuildListPanel(e, listPanel, list, ed);
    // Hidden after it is built, so that one panel of the two shows.
    listPanel->SetActive(false);
}

// The gameplay scene around the level under test play.
void BuildTestPlay(Engine& e, const GameSceneConfig& base) {
    // Static, so that the config given to BuildGameLayout still exists after this function
    // returns. The copy from base on the next line starts it afresh at each build, so nothing of
    // an earlier trial is left in it.
    static GameSceneConfig trial;
    trial = base;
    // The level under test replaces the base config's levels: a list of one, written out as text
    // because that is the form in which the config carries them.
    trial.levelText = WriteLevelText({Session().trial});
    trial.openOnBoard = true;
    // No level after this one: the win step leaves the counters alone and the win screen offers
    // the way back instead of a next level.
    trial.settings.Set("MapManager.allLevel", 0);
    // All changes to trial must come before this call. It also creates the canvas in which the
    // lookups below search.
    BuildGameLayout(e, trial);
    TestPlay* play = Node(e, "TestPlay", nullptr)->AddComponent<TestPlay>();
    // No share code means the level did not come from one, so there is nothing to offer to keep
    // and the scene is complete here.
    if (Session().sharedCode.empty()) return;
    // A level from a share code: the way to keep it, on the board and on the win card.
    auto add = [play] { play->AddToMyLevels(); };
    // A panel that is not found just goes without its button; the scene still works. The handler
    // is the same here and on the win card.
    if (GameObject* board = e.Find("Canvas/panelGamePlay"))
        EditorButton(e, board,
                     {.name = "AddToMyLevels",
                      .pos = {0, 640},
                      .size = {520, kMinTouch},
                      .background = kGreen,
                      .label = "Add to My levels",
                      .onClick = add},
                     40);
    if (GameObject* card = e.Find("Canvas/panelWin/bgWin"))
        EditorButton(e, card,
                     {.name = "AddToMyLevels",
                      .pos = {0, 40},
                      .size = {520, 150},
                      .background = kGreen,
                      .label = "Add to My levels",
                      .onClick = add},
                     40);
}

// A level opened from a share code: its test play, or My levels saying why the code cannot be read.
void BuildSharedLevel(Engine& e, const GameSceneConfig& config) {
    // The result is an error text, or nothing when the level is ready to play. This must run
    // before BuildTestPlay, which takes its level from Session().trial.
    if (std::optional<std::string> error = BeginSharedPlay()) {
        // Both values are set before the editor scene is built, so that its components find them:
        // the list is to be shown, with the reason as its message.
        Session().showList = true;
        Session().listMessage = *error;
        return BuildEditor(e, config.settings);
    }
    BuildTestPlay(e, config);
}

}  // namespace

// Nothing is built here: the functions run when a scene is loaded. They hold the config by
// reference and read it at that time. The editor needs its settings alone, while the two play
// scenes need the whole config to build the game's layout; "SharedLevel" ends up as one or the
// other, depending on its code.
void RegisterEditorScenes(Engine& engine, const GameSceneConfig& config) {
    engine.RegisterScene("Editor", [&config](Engine& e) { BuildEditor(e, config.settings); });
    engine.RegisterScene("EditorPlay", [&config](Engine& e) { BuildTestPlay(e, config); });
    engine.RegisterScene("SharedLevel", [&config](Engine& e) { BuildSharedLevel(e, config); });
}

// Both buttons load the same "Editor" scene and tell it through Session().showList which panel is
// wanted, so the flag has to be set before LoadScene. The handlers keep a reference to the engine,
// which must outlive the home screen.
void AddEditorControls(Engine& e, GameObject* home) {
    // A row under the settings and shop buttons, each with its name below it, clear of the title.
    EditorButton(e, home,
                 {.name = "OpenEditor",
                  .pos = {-440, 690},
                  .background = art::kRoundGreen,
                  .icon = kIconEdit,
                  .onClick = [&e] {
                      // Written as false and not left alone, because the session outlasts a scene
                      // and may still hold true from an earlier visit to My levels.
                      Session().showList = false;
                      e.LoadScene("Editor");
                  }});
    // The caption is a separate text 110 units below the button's centre and does not move with
    // it: a change to the button's position has to be made here too.
    AddText(Node(e, "txtEditor", home, {-440, 580}, {160, 50}), "Editor", 32)->outlineWidth = 4;
    EditorButton(e, home,
                 {.name = "OpenMyLevels", .pos = {-275, 690}, .icon = kIconMyLevels, .onClick = [&e] {
                      Session().showList = true;
                      e.LoadScene("Editor");
                  }});
    AddText(Node(e, "txtMyLevels", home, {-275, 580}, {160, 50}), "My levels", 32)->outlineWidth = 4;
}
