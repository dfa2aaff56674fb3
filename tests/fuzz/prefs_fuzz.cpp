// The preference store's file: whatever it reads, what it writes must read back the same.
#include <cstdlib>

#include "platform/store/prefs.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using platform::PrefStore;
    PrefStore::Values values, again;
    std::vector<std::string> dropped;
    std::string problem;
    if (!PrefStore::Decode(fuzz::Text(data, size), &values, &dropped, &problem)) return 0;
    std::string written = PrefStore::Encode(values);
    dropped.clear();
    if (!PrefStore::Decode(written, &again, &dropped, &problem) || !dropped.empty() || again != values)
        std::abort();
    return 0;
}
