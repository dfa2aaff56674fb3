// The level editor's components: the board being edited with its palette, undo and live solver
// (LevelEditor), the grid that turns presses and drags into cells (EditorGrid), the list of the
// player's own levels (MyLevels) and the test play of a level on the real gameplay board
// (TestPlay).
//
// What is being edited lives in the editor session, which outlives the scenes: a test play
// loads the gameplay scene and comes back to the same board, history and all.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor_board.h"
#include "app/editor/live_solver.h"
#include "levels/user_levels.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

// ---------------------------------------------------------------- the session

struct EditorSession {
    bool open = false;  // a board is being edited
    EditorBoard board;
    std::vector<DataMap> undo, redo;
    // The level of My levels it edits, by its id (empty until it is saved), and its name there.
    std::string levelId;
    std::string name;
    bool unsaved = false;  // changed since it was saved or opened
    // Where a test play goes back to: the editor, or the list it was started from.
    bool playFromList = false;
    DataMap trial;          // the level under test play
    std::string trialName;  // its name, for the result screens
    int trialShortest = 0;  // its shortest solution's moves; 0 when not proved
    DataMap trialLevel;     // the level as it came, hint steps and all
    // A level opened from a share code (a link): its code, where the player's list is, and the
    // name it was added under (empty until "Add to My levels").
    std::string sharedCode, sharedListPath, sharedAdded;
    std::string listMessage;               // shown on My levels when the editor scene opens next
    bool showList = false;                 // the editor scene opens on My levels
    EditorTool tool = EditorTool::Ground;  // the palette's choice, kept over a test play
};
EditorSession& Session();
// Forgets the board being edited (a new start of the game, in tests).
void ResetEditorSession();

// ---------------------------------------------------------------- the editor

class LevelEditor : public platform::Component {
  public:
    static LevelEditor* instance;
    LevelEditor();

    // ---- scene settings
    platform::Ref<platform::GameObject> grid;       // the board's area; cells are made under it
    platform::Ref<platform::GameObject> gridFrame;  // the frame around it, fitted to the board
    platform::Vec2 gridArea{1000, 940};             // the most room the board may take
    float maxCell = 120;
    platform::Ref<platform::Text> txtStatus;   // what keeps it from being played, or the solver's answer
    platform::Ref<platform::Text> txtFigures;  // states searched, the measures, what the marks mean
    platform::Ref<platform::Text> txtMessage;  // the last thing done or refused
    platform::Ref<platform::Text> txtWidth, txtHeight, txtTitle;
    platform::Ref<platform::GameObject> selection;                  // the marker over the chosen palette tile
    std::vector<platform::Ref<platform::GameObject>> paletteTiles;  // in the order of kEditorTools
    std::vector<int> palettePageOf;  // each tile's page of the palette; -1: on every page
    platform::Ref<platform::GameObject> btnSolution;
    platform::Ref<platform::GameObject> btnKeepSearching;  // shown where Solution is, past the budget
    platform::Ref<platform::GameObject> edges;             // the card of the board's edges
    platform::Ref<platform::GameObject> renameCard;
    platform::Ref<platform::Text> txtRename;  // the name being typed
    float solutionStep = 0.4f;                // seconds per move of "Show solution"
    solver::SearchOptions limits;             // what the live solver may spend

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- controls
    void ChooseTool(EditorTool tool);
    // The palette's page of kinds when they do not fit its row: the next one, or a given one.
    void TurnPalette();
    void ShowPalettePage(int page);
    void Undo();
    void Redo();
    void ChangeWidth(int by);
    void ChangeHeight(int by);
    // The edges card: a side grown or cut, the content moved, the board mirrored.
    void Grow(EditorBoard::Side side, int by);
    void Shift(int dx, int dy);
    void Mirror();
    void ShowEdges(bool shown);
    // Renaming: the card with the name so far, a key typed ("erase", "shift" or text), the name taken.
    void ShowRename(bool shown);
    void TypeName(const std::string& key);
    void Rename();
    void ShowSolution();
    // Searches the board again with four times the budget of the search that gave up (or of the
    // checks of its things that ran out of their total).
    void KeepSearching();
    void TestPlay();
    void Save();
    void OpenMyLevels();
    void GoHome();
    // Starts editing a board: a new one (an empty id), or a level of My levels.
    void Open(const EditorBoard& board, const std::string& levelId, const std::string& name);
    // The place in My levels of the level being edited; -1 for a level not saved.
    static int Slot();

    // ---- the grid's input, in cells
    void PressCell(EditorCell c);
    void DragCell(EditorCell c);
    void ReleaseCell();
    // The cell under a canvas point (possibly off the board).
    EditorCell CellAt(platform::Vec2 canvasPoint) const;

    // ---- state, for the dump and tests
    EditorTool Tool() const { return tool_; }
    std::uint64_t Revision() const { return revision_; }
    const std::string& StatusText() const { return status_; }
    const LiveSolver& Solver() const { return *solver_; }
    LiveSolver& Solver() { return *solver_; }
    // The answer for the board as it stands, once the solver has given it.
    const std::optional<solver::SearchResult>& Answer() const { return answer_; }
    // The measures and checks of the board as it stands, once they have come.
    const std::optional<LiveSolver::Figures>& Figures() const { return figures_; }
    // The cells whose "changes nothing" mark is shown on the board.
    std::vector<EditorCell> MarkedCells() const;
    bool PlayingSolution() const { return playing_; }

    // Keeps the board in the data folder while it has changes not saved (and removes what was
    // kept once there are none), for the next start of the game.
    void KeepDraft();
    // The open board's level has left the list: the board stays, as a new level not saved.
    void LevelLeftTheList();

  private:
    // Notes a change to be kept within a second, written from Update once the edits pause.
    void DraftChanged();
    // Opens the board kept at the last leave, when there is one: true when it did.
    bool RestoreDraft();
    void Commit(const EditorBoard& before);
    // Makes a change to the whole board as one step of the history; false when nothing changed.
    bool Change(const std::function<bool(EditorBoard&)>& change);
    // Takes the last board of one history, leaving the board as it was on the other.
    void StepHistory(std::vector<DataMap>& from, std::vector<DataMap>& to, const char* done,
                     const char* none);
    void BoardChanged();
    void Message(const std::string& text);
    void SetStatus(const std::string& text);
    // The line under the status: what the solver counted and measured, and what the marks mean.
    bool ChecksStopped() const;  // the checks of the things ran out of their total
    void ShowFigures();
    // Marks the things whose removal changes nothing (none while a solution plays).
    void ShowMarks();
    void BuildCells();
    // Draws a board (the one being edited, a worm being drawn over it, or a solution's step).
    void Draw(const DataMap& view, const std::vector<EditorCell>* wormPath = nullptr);
    void Redraw();
    void StopSolution();
    platform::Routine PlaySolution(std::vector<solver::Move> moves);
    DataMap WithHints() const;
    std::string Proof() const;  // the answer's verdict for the list, empty before one

    EditorTool tool_ = EditorTool::Ground;
    std::string status_;
    std::unique_ptr<LiveSolver> solver_;
    std::uint64_t revision_ = 0;
    std::optional<solver::SearchResult> answer_;
    std::optional<LiveSolver::Figures> figures_;
    int budget_ = 1;                   // times the limits the search of this revision may spend
    std::uint64_t savedRevision_ = 0;  // the revision last written to My levels
    int builtWidth_ = 0, builtHeight_ = 0;
    float cell_ = 100;
    std::vector<platform::Ref<platform::GameObject>> cellThings_;  // row-major, the picture in each cell
    std::vector<platform::Ref<platform::GameObject>> cellMarks_;   // row-major, each cell's mark
    // Row-major, each cell's gear (blade and mount), shown instead of its picture on a gear: over
    // every cell, since the mount's pads stand up into the cell above.
    std::vector<platform::Ref<platform::GameObject>> cellGears_;
    // A stroke: a press, drags through cells, a release.
    bool stroking_ = false;
    int palettePage_ = 0;
    std::optional<EditorBoard> strokeBefore_;
    EditorCell strokeLast_;  // the cell a paint stroke reached last
    WormPath path_;
    bool playing_ = false;
    std::string draftPath_;   // empty when the levels live nowhere on disk
    std::string typed_;       // the name being typed on the rename card
    bool lowerCase_ = false;  // the rename card's letters after the first
    // Real time of the first and the last change not yet kept; negative when all is kept.
    double draftFirst_ = -1, draftLast_ = -1;
    platform::PauseListener pauseListener_;
};

// The board's area: presses and drags on it, handed to the editor as cells.
class EditorGrid : public platform::DragHandler {
  public:
    platform::Ref<LevelEditor> editor;
    void OnPointerDown(const platform::PointerData& d) override;
    void OnDrag(const platform::PointerData& d) override;
    void OnPointerUp(const platform::PointerData& d) override;
};

// ---------------------------------------------------------------- my levels

class MyLevels : public platform::Component {
  public:
    static MyLevels* instance;
    static constexpr int kRowsPerPage = 4;

    // ---- scene settings
    platform::Ref<platform::GameObject> panelEditor, panelList;
    std::vector<platform::Ref<platform::GameObject>> rows;  // row i: "txtName", "txtInfo" and its buttons
    platform::Ref<platform::Text> txtPage, txtMessage, txtEmpty;
    platform::Ref<platform::GameObject> btnPre, btnNext;  // shown when there is more than one page
    platform::Ref<platform::GameObject> btnBringBack;     // shown while a damaged file holds levels
    platform::Ref<platform::GameObject> confirm;          // a question before what cannot be undone
    platform::Ref<platform::Text> txtConfirm, txtYes;
    std::string exportFolder;  // where exports go and imports come from

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    UserLevels& Store() { return *store_; }
    void Show();        // shows the list
    void ShowEditor();  // shows the editor

    // ---- controls of the list; row is the row on the page
    void Play(int row);
    void Edit(int row);
    void Duplicate(int row);
    void Export(int row);
    // Puts the level's share code on the clipboard (in a browser page: the link that opens it).
    void Share(int row);
    // Adds the level whose share code (or link) is on the clipboard.
    void Paste();
    void AskDelete(int row);
    void Confirm();  // the question's yes: does what it asked about
    void Cancel();
    bool Asking() const { return confirm.get() && confirm.get()->ActiveInHierarchy(); }
    // Asks before an action; yes is the confirming button's label.
    void Ask(const std::string& question, const std::string& yes, std::function<void()> action);
    void NewLevel();
    void Import();
    // Adds the levels that can still be read from the file set aside as damaged.
    void BringBack();
    void Page(int by);

    std::string ImportPath() const;
    std::string ExportPath(int index) const;
    void Message(const std::string& text);
    void Refresh();

  private:
    int IndexOf(int row) const { return page_ * kRowsPerPage + row; }
    std::unique_ptr<UserLevels> store_;
    int page_ = 0;
    void Delete(const std::string& levelId);
    void OpenInEditor(const EditorBoard& board, const std::string& levelId, const std::string& name);
    std::function<void()> pending_;  // what the question's yes does
};

// ---------------------------------------------------------------- test play

// Placed in the gameplay scene built for a test play: the ways out lead back to the editor,
// and the offers that pay gems, skip levels or open the shop are not there.
class TestPlay : public platform::Component {
  public:
    void Start() override;
    void Update() override;
    // The stand-ins go with the scene, also when the game quits during a test play.
    void OnDestroy() override;
    void BackToEditor();
    // For a level opened from a share code: adds it to the player's list.
    void AddToMyLevels();
};

// Runs a test play of this level: the player's stored values and analytics are set aside until
// the editor opens again, so that nothing of the main levels changes.
void StartTestPlay(platform::Engine& engine, const DataMap& level, const std::string& name, bool fromList);
// The same without loading the scene: the level and the stand-ins are ready for the next build.
void BeginTestPlay(const DataMap& level, const std::string& name, bool fromList);
// Prepares the test play of the level whose code is Session().sharedCode; the reason when the
// code cannot be read (nothing is prepared then).
std::optional<std::string> BeginSharedPlay();
// Puts the player's stored values and analytics back after a test play (nothing when none ran).
void EndTestPlay();
bool InTestPlay();

// Breaks text into lines of at most width characters, at spaces.
std::string WrapText(const std::string& text, size_t width);
