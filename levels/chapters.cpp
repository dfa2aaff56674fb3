/*
 * Turns the chapters JSON into a checked list and finds which chapters overlap a run of levels.
 * ChaptersOf relies on the strictly increasing starts that ReadChapters enforces, since a chapter
 * ends where the next begins.
 */
#include "levels/chapters.h"

#include <algorithm>

#include "platform/json/record.h"

WRIGGLE_RECORD(LevelChapter, first, name)

std::vector<LevelChapter> ReadChapters(const std::string& text, std::string* error) {
    auto list = platform::ReadRecord<std::vector<LevelChapter>>(text, error);
    if (!list) return {};
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].first < 0 || (i > 0 && (*list)[i].first <= (*list)[i - 1].first)) {
            if (error)
                *error = "chapter " + std::to_string(i) + ": its first level is not after the one before";
            return {};
        }
    return *list;
}

std::vector<ChapterSpan> ChaptersOf(const std::vector<LevelChapter>& chapters, int first, int count,
                                    int levels) {
    std::vector<ChapterSpan> out;
    for (std::size_t i = 0; i < chapters.size(); ++i) {
        const int begin = chapters[i].first;
        const int end = std::min(levels, i + 1 < chapters.size() ? chapters[i + 1].first : levels);
        // With starts 0, 10 and 20 but 15 levels, the last chapter gets begin 20 and end 15 and is
        // dropped. Each span points into the caller's vector, which must outlive it.
        if (begin < end && begin < first + count && end > first) out.push_back({&chapters[i], begin, end});
    }
    return out;
}
