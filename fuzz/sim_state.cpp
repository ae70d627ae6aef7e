// The simulator's state file and its text: whatever the file holds, it is read without harm, and
// what is read back from it is a fixed point (written out and read again it gives the same text,
// with no warning); a controller started on it answers every query within framing.
#include "FuzzTarget.h"
#include "SimRig.h"
#include "saved_state.h"
#include "settings.h"
#include "state_file.h"

#include <fstream>

using namespace mountsim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(fuzz::Bytes(data, size));
    const std::filesystem::path path = fuzz::TemporaryDirectory() + "/state";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    StateFile file(path);
    const std::string loaded = file.load();
    fuzz::Check(loaded == bytes, "the state file gives back what it holds", bytes);

    int warnings = 0;
    const SavedState state = readStateText(loaded, [&](const std::string&) { ++warnings; });
    const std::string written = writeStateText(state);
    int again = 0;
    const SavedState reread = readStateText(written, [&](const std::string&) { ++again; });
    fuzz::Check(again == 0, "what the simulator writes it reads without a warning", written);
    fuzz::Check(writeStateText(reread) == written, "the state read back is a fixed point", written);
    file.save(written);
    fuzz::Check(file.load() == written, "a save is loaded back as it was", written);

    for (const Dialect dialect : {Dialect::Native, Dialect::Classic}) {
        fuzz::MemoryStore store(loaded);
        fuzz::StillClock clock;
        Controller controller(clock, store, {}, dialect);
        std::vector<std::string> queries = {"GM", "GN", "GO", "GP", "&XRA", "&XDEC", "Gg", "GG"};
        for (const SettingField& field : settingFields())
            queries.emplace_back(field.queryCode);
        for (int number = 1; number <= userObjectCount; ++number)
            queries.push_back("&LU" + std::to_string(number));
        for (const std::string& query : queries)
            fuzz::CheckAnswer(query, controller.handle(query).value_or(""));
    }
    return 0;
}
