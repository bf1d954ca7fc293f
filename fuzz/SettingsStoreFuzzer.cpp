// The settings store on arbitrary stored values: any bytes under any of its value names, a
// key that refuses some kinds of access, a secret store that answers or not. A load, a list
// load and a save must hold the limits of each setting, and loading what was saved must give
// the same settings again, so that a run of the program never loses or changes a setting
// it did not touch.
#include "MemoryRegistry.h"
#include "MemorySecretStore.h"
#include "MemoryTextControl.h"
#include "SettingsStore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <iostream>
#include <optional>
#include <string>

namespace {

const char* const ValueNames[] = {"SC", "ISC", "SW",  "BP", "SCI", "IF",  "AF", "IC",  "AC",
                                  "RM", "LG",  "DC",  "RT", "SP",  "PA",  "SF", "ICD", "ACD",
                                  "EG", "AUS", "UST", "FM", "FL",  "CPO", "WP", "WPA", "XX"};

class DepthList : public ListSelection {
public:
    int GetCurSel() const override { return selection; }
    void SetCurSel(int index) override { selection = index >= 0 && index < 8 ? index : -1; }

    int selection = 7;
};

// A secret store that already holds a password for whichever account it is first asked
// about.
class KeptSecretStore : public MemorySecretStore {
public:
    Result ReadSecret(const std::string& account, std::string& secret) override {
        Settle(account);
        return MemorySecretStore::ReadSecret(account, secret);
    }
    Result WriteSecret(const std::string& account, const std::string& secret) override {
        Settle(account);
        return MemorySecretStore::WriteSecret(account, secret);
    }
    Result DeleteSecret(const std::string& account) override {
        Settle(account);
        return MemorySecretStore::DeleteSecret(account);
    }

    std::optional<std::string> keptFirst;

private:
    void Settle(const std::string& account) {
        if (keptFirst) {
            secrets.emplace(account, *keptFirst);
            keptFirst.reset();
        }
    }
};

struct Dialog {
    MainDlgSettings settings;
    DepthList imageDepthList;
    DepthList animationDepthList;
    MemoryTextControl uploadList;

    MainDlgSettingsControls Controls() { return {imageDepthList, animationDepthList, uploadList}; }
};

[[noreturn]] void Fail(const char* what) {
    std::cerr << "invariant broken: " << what << '\n';
    std::abort();
}

void Check(bool holds, const char* what) {
    if (!holds) {
        Fail(what);
    }
}

// Raw bytes for one value: short ones as they come, long ones as a repeated pattern so that
// the size limits are reached from a small input.
std::string StoredBytes(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) {
        return input.ConsumeRandomLengthString(64);
    }
    const std::string pattern = input.ConsumeRandomLengthString(4);
    const auto length = input.ConsumeIntegralInRange<std::size_t>(19990, 20010);
    if (pattern.empty()) {
        return {};
    }
    std::string bytes = pattern;
    while (bytes.size() < length) {
        bytes += bytes;
    }
    bytes.resize(length);
    return bytes;
}

void CheckText(const std::string& text) {
    Check(text.size() < SettingsStore::TextBufferSize, "a text fits the buffer");
    Check(std::memchr(text.data(), '\0', text.size()) == nullptr, "a text ends at its zero");
}

void CheckLoaded(const Dialog& d, bool loaded) {
    const MainDlgSettings& s = d.settings;
    for (const std::string* text :
         {&s.captureFile, &s.imageFile, &s.animationFile, &s.imageComment, &s.animationComment,
          &s.remoteLocation, &s.ftpLogin, &s.publicAddress}) {
        CheckText(*text);
    }
    for (std::int32_t flag :
         {s.captureEnabled, s.activateBeforeCapture, s.beepBeforeCapture, s.disconnectAfterTransfer,
          s.autoStart, s.uploadViaTempFile, s.changedPartOnly, s.publishWebPage}) {
        Check(flag == 0 || flag == 1, "a flag is 0 or 1");
    }
    Check(loaded ? s.ftpMode == 0 || s.ftpMode == 1 : s.ftpMode == -1, "ftpMode after a load");
    Check(d.imageDepthList.selection >= -1 && d.imageDepthList.selection <= 7, "image depth");
    Check(d.animationDepthList.selection >= -1 && d.animationDepthList.selection <= 7,
          "animation depth");
    const std::string list = d.uploadList.GetText();
    Check(list.empty() || list.ends_with("\r\n"), "every upload line ends with a line break");
}

// Only what the save wrote: a key that refuses writing keeps the values as they were.
void CheckSaved(const MemoryRegistry& registry) {
    if (registry.refused.contains(RegistryKey::Access::Write) ||
        registry.refused.contains(RegistryKey::Access::All)) {
        return;
    }
    for (const auto& [name, bytes] : registry.values) {
        if (name == "FL") {
            const std::string list = registry.Text("FL");
            Check(list.empty() || list.back() == '?', "the upload list ends with ?");
            std::size_t lineStart = 0;
            for (std::size_t end = list.find('?'); end != std::string::npos;
                 end = list.find('?', lineStart)) {
                Check(end > lineStart, "no empty upload line is saved");
                Check(end - lineStart <= SettingsStore::UploadLineLimit, "upload lines are cut");
                lineStart = end + 1;
            }
        }
        for (const char* flag : {"ISC", "SW", "BP", "DC", "AUS", "UST", "FM", "CPO", "WP"}) {
            if (name == flag) {
                const std::string text = registry.Text(name);
                Check(text == "TRUE" || text == "FALSE", "a flag is saved as TRUE or FALSE");
            }
        }
    }
}

Dialog Loaded(MemoryRegistry& registry, SecretStore& secrets) {
    Dialog dialog;
    SettingsStore store(
        registry, dialog.settings, [](const std::string&) {}, &secrets);
    store.LoadSettings();
    store.LoadListSettings(dialog.Controls());
    CheckLoaded(dialog, !registry.refused.contains(RegistryKey::Access::Read));
    store.SaveSettings(dialog.Controls());
    CheckSaved(registry);
    return dialog;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    MemoryRegistry registry;
    for (RegistryKey::Access access :
         {RegistryKey::Access::Read, RegistryKey::Access::Write, RegistryKey::Access::All}) {
        if (input.ConsumeIntegralInRange(0, 7) == 0) {
            registry.refused.insert(access);
        }
    }
    KeptSecretStore secrets;
    secrets.available = input.ConsumeIntegralInRange(0, 3) != 0;
    if (input.ConsumeBool()) {
        secrets.keptFirst = input.ConsumeRandomLengthString(32);
    }
    while (input.remaining_bytes() > 0) {
        const char* name = input.PickValueInArray(ValueNames);
        registry.values[name] = StoredBytes(input);
    }

    const Dialog first = Loaded(registry, secrets);
    const MemoryRegistry saved = registry;
    const Dialog second = Loaded(registry, secrets);
    Check(second.settings == first.settings, "saved settings load back as they were");
    Check(second.imageDepthList.selection == first.imageDepthList.selection &&
              second.animationDepthList.selection == first.animationDepthList.selection,
          "saved depths load back");
    Check(registry.values == saved.values, "a second save stores the same values");
    return 0;
}
