// The clipboard's writer and the last text copied.
#include "platform/ui/clipboard.h"

namespace platform {

namespace {
Clipboard::Writer g_writer;
std::string g_last;
}  // namespace

void Clipboard::SetWriter(Writer writer) {
    g_writer = std::move(writer);
}

bool Clipboard::Copy(const std::string& text) {
    g_last = text;
    return g_writer && g_writer(text);
}

const std::string& Clipboard::Last() {
    return g_last;
}

}  // namespace platform
