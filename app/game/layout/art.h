// The art of the scene "Game" by name: every picture the layout puts on a screen, in one table.
#pragma once

#include "rules/rules.h"

namespace art {

// ---- board
inline constexpr const char* kBackground = "art/board/background.svg";
// SetBoardTemplates loads this into the map's sprGround and kGroundFill into sprGroundKep, because
// the wall template itself is built without a picture.
inline constexpr const char* kGroundTop = "art/board/ground_top.svg";
inline constexpr const char* kGroundFill = "art/board/ground_fill.svg";
inline constexpr const char* kGroundEdgeSide = "art/board/ground_edge_side.svg";  // left; mirrored for right
inline constexpr const char* kGroundEdgeSideTop = "art/board/ground_edge_side_top.svg";
inline constexpr const char* kGroundEdgeBottom = "art/board/ground_edge_bottom.svg";
// Loaded into the map's sprApple, as the apple template has no picture of its own; it has no lift
// either, so its pivot stays in the middle of the cell.
inline constexpr const char* kApple = "art/board/apple.svg";
// Drawn with a lift of 22 units of the 128-unit art cell, against 24 for the ground: the pivot is
// at 0.5 - 22/128 = 0.328 of the height, not 0.3125. If the stone moves within its picture, that
// lift has to change too.
inline constexpr const char* kStone = "art/board/stone.svg";
// Its lift is 20 units, so the pivot is at 0.5 - 20/128 = 0.34375.
inline constexpr const char* kThorn = "art/board/thorn.svg";
// The gear: its blade, turning, under its still mount, which stands kGearMountRise of the cell higher.
inline constexpr const char* kGear = rules::KindOf(rules::Brick::Gear).art.data();
// The path comes from the rules' table of kinds, so a new picture is set there. data() passes on a
// bare pointer without a length, so the table's text must end in a null character, as a string
// literal does.
inline constexpr const char* kGearMount = rules::KindOf(rules::Brick::Gear).over.data();
inline constexpr float kGearMountRise = rules::KindOf(rules::Brick::Gear).overRise;
inline constexpr const char* kExit = "art/board/exit.svg";
// A child of the exit, 0.8 of the cell in size, turned without end at 3 seconds a turn while kExit
// stands still.
inline constexpr const char* kExitSwirl = "art/board/exit_swirl.svg";
inline constexpr const char* kDustPuff = "art/board/dust_puff.svg";
inline constexpr const char* kHintArrow = "art/board/hint_arrow.svg";
inline constexpr const char* kWormPreview = "skins/default/preview.svg";

// ---- panels and counters
inline constexpr const char* kPanel = "art/ui/panel.svg";
inline constexpr const char* kPanelHeader = "art/ui/panel_header.svg";
inline constexpr const char* kCounter = "art/ui/counter_bg.svg";
inline constexpr const char* kGem = "art/ui/gem.svg";
inline constexpr const char* kLoadingBody = "art/ui/loading_body.svg";
inline constexpr const char* kLoseFall = "art/ui/lose_fall.svg";  // the lose card's picture of a fall
inline constexpr const char* kLoadingHead = "art/ui/loading_head.svg";

// ---- buttons: wide ones carry a label, round ones an icon
inline constexpr const char* kWideGreen = "art/ui/btn_green.svg";
inline constexpr const char* kWideBlue = "art/ui/btn_blue.svg";
inline constexpr const char* kWideOrange = "art/ui/btn_orange.svg";
inline constexpr const char* kWideRed = "art/ui/btn_red.svg";
inline constexpr const char* kRoundGreen = "art/ui/btn_round_green.svg";
inline constexpr const char* kRoundBlue = "art/ui/btn_round_blue.svg";
inline constexpr const char* kRoundOrange = "art/ui/btn_round_orange.svg";
inline constexpr const char* kRoundRed = "art/ui/btn_round_red.svg";

// ---- icons
inline constexpr const char* kIconBest = "art/ui/icon_best.svg";    // won in the fewest moves
inline constexpr const char* kIconDone = "art/ui/icon_done.svg";    // a level passed
// The direction pad turns this one picture by 90 for up, 180 for left and 270 for down, so art
// that points another way would set all four buttons wrong.
inline constexpr const char* kIconArrow = "art/ui/icon_arrow.svg";  // points right at rotation 0
inline constexpr const char* kIconClose = "art/ui/icon_close.svg";
inline constexpr const char* kIconHint = "art/ui/icon_hint.svg";
inline constexpr const char* kIconHome = "art/ui/icon_home.svg";
inline constexpr const char* kIconLock = "art/ui/icon_lock.svg";
inline constexpr const char* kIconMusic = "art/ui/icon_music.svg";
inline constexpr const char* kIconNext = "art/ui/icon_next.svg";
inline constexpr const char* kIconOff = "art/ui/icon_off.svg";
inline constexpr const char* kIconPrev = "art/ui/icon_prev.svg";
inline constexpr const char* kIconReplay = "art/ui/icon_replay.svg";
inline constexpr const char* kIconFullScreen = "art/ui/icon_fullscreen.svg";
inline constexpr const char* kIconSettings = "art/ui/icon_settings.svg";
inline constexpr const char* kIconShop = "art/ui/icon_shop.svg";
inline constexpr const char* kIconSound = "art/ui/icon_sound.svg";
// DimWithoutUndo fades this icon together with the button behind it to 0.45 while the undo depth
// is 0; it finds the icon as the first child that has an Image.
inline constexpr const char* kIconUndo = "art/ui/icon_undo.svg";
// Also laid small, 64 by 64, on the lower right of the hint button, so it must stay readable at
// that size.
inline constexpr const char* kIconVideo = "art/ui/icon_video.svg";
inline constexpr const char* kIconPlay = "art/ui/icon_play.svg";
inline constexpr const char* kIconCalendar = "art/ui/icon_calendar.svg";  // the daily puzzle

// ---- level selection and shop tiles
inline constexpr const char* kLevelLocked = "art/ui/level_locked.svg";
inline constexpr const char* kLevelUnlocked = "art/ui/level_unlocked.svg";
inline constexpr const char* kLevelCurrent = "art/ui/level_current.svg";
inline constexpr const char* kDotOn = "art/ui/dot_on.svg";
inline constexpr const char* kDotOff = "art/ui/dot_off.svg";
inline constexpr const char* kShopTile = "art/ui/shop_tile.svg";
inline constexpr const char* kShopTileSelected = "art/ui/shop_tile_selected_border.svg";
inline constexpr const char* kShopTilePreview = "art/ui/shop_tile_preview_border.svg";

}  // namespace art
