// The system clipboard. The front end installs the writer that reaches the desktop's clipboard,
// the reader that reads it back and, where the system has one, the way to pass a text on (a
// browser page: the link to it, on the clipboard and in the share sheet). Without them (headless
// runs, tests) copied text is only kept here, and reading gives it back.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

class Clipboard {
  public:
    // Puts text on the desktop's clipboard; false when the desktop refused it.
    using Writer = std::function<bool(const std::string& text)>;
    static void SetWriter(Writer writer);
    // Copies text; true when the desktop's clipboard took it. The text is kept as Last() either way.
    static bool Copy(const std::string& text);
    static const std::string& Last();

    // The clipboard's text; nullopt when it holds none or cannot be read.
    using Reader = std::function<std::optional<std::string>()>;
    static void SetReader(Reader reader);
    // The desktop's clipboard through the reader, else the text copied last (nullopt before any).
    static std::optional<std::string> Read();

    // Passes a code on. The sharer may turn it into something of its own (a browser page: a link
    // that opens it) and offer the system's share sheet; it returns what went on the clipboard,
    // empty when nothing did. Without a sharer the code itself is copied.
    using Sharer = std::function<std::string(const std::string& title, const std::string& code)>;
    static void SetSharer(Sharer sharer);
    // What went on the clipboard (kept as Last()), or empty when nothing did.
    static std::string Share(const std::string& title, const std::string& code);
};

}  // namespace platform
