// The system clipboard. The front end installs the writer that reaches the desktop's clipboard;
// without one (headless runs, tests) copied text is only kept here.
#pragma once

#include <functional>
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
};

}  // namespace platform
