// The clipboard's writer, reader and sharer, and the last text copied.
#include "platform/ui/clipboard.h"

namespace platform {

namespace {
Clipboard::Writer g_writer;
Clipboard::Reader g_reader;
Clipboard::Sharer g_sharer;
std::string g_last;
bool g_copied = false;
}  // namespace

void Clipboard::SetWriter(Writer writer) {
    g_writer = std::move(writer);
}

bool Clipboard::Copy(const std::string& text) {
    g_last = text;
    g_copied = true;
    return g_writer && g_writer(text);
}

const std::string& Clipboard::Last() {
    return g_last;
}

void Clipboard::SetReader(Reader reader) {
    g_reader = std::move(reader);
}

std::optional<std::string> Clipboard::Read() {
    if (g_reader) return g_reader();
    return g_copied ? std::optional<std::string>(g_last) : std::nullopt;
}

void Clipboard::SetSharer(Sharer sharer) {
    g_sharer = std::move(sharer);
}

std::string Clipboard::Share(const std::string& title, const std::string& code) {
    if (!g_sharer) {
        // Headless, the text is kept all the same: it is what a later Read gives back.
        bool taken = Copy(code);
        return taken || !g_writer ? code : "";
    }
    std::string copied = g_sharer(title, code);
    if (!copied.empty()) {
        g_last = copied;
        g_copied = true;
    }
    return copied;
}

}  // namespace platform
