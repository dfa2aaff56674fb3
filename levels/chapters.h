// The chapters of the offered levels: each begins at a level index and has a name. The level
// selection names them on each page with the stars won in them.
#pragma once

#include <string>
#include <vector>

struct LevelChapter {
    int first = 0;  // the index of the chapter's first level; a chapter runs to the next one's first
    std::string name;
};

// Reads the chapters file, a JSON array of {"first": index, "name": text} in increasing order of
// first; on failure returns no chapters and sets error.
std::vector<LevelChapter> ReadChapters(const std::string& text, std::string* error);

// The chapters that hold some level of [first, first + count), each with its own range clipped to
// the levels that exist (below `levels`).
struct ChapterSpan {
    const LevelChapter* chapter = nullptr;
    int first = 0, end = 0;  // the whole chapter's levels, [first, end)
};
std::vector<ChapterSpan> ChaptersOf(const std::vector<LevelChapter>& chapters, int first, int count,
                                    int levels);
