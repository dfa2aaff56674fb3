// The game's command line and start: the scenes, the level text, settings, stored values set
// from the command line, scripts and recordings.
#pragma once

// Runs the game as the command line says; returns the process exit code (2: bad command line,
// an unreadable script, level text or settings file).
int RunGame(int argc, char** argv);
