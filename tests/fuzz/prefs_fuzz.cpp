// The preference store's file: whatever it reads (whole, or what a damaged text still holds), what
// it writes must read back the same, whole.
#include <cstdlib>

#include "platform/store/prefs.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using platform::PrefStore;
    PrefStore::Values values, again;
    std::vector<std::string> dropped;
    std::string problem;
    PrefStore::Decode(fuzz::Text(data, size), &values, &dropped, &problem);
    std::string written = PrefStore::Encode(values);
    dropped.clear();
    problem.clear();
    if (!PrefStore::Decode(written, &again, &dropped, &problem) || !dropped.empty() || again != values)
        std::abort();
    return 0;
}
