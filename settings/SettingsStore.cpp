#include "SettingsStore.h"

#include "PasswordScrambling.h"
#include "RegistryKey.h"
#include "SecretStore.h"
#include "SettingsTable.h"
#include "TextControl.h"
#include "Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view TrueText = "TRUE";
constexpr std::string_view FalseText = "FALSE";
constexpr char UploadLineEnd = '?';

// The raw bytes of a text value without its terminating zero, read through a cleared buffer
// of `bufferSize` bytes; false when the value is missing or too long for the buffer. A key
// may hand out a text without its zero: one that fills the buffer is too long.
bool QueryBytes(RegistryKey& key, std::string_view name, std::string& bytes,
                std::uint32_t bufferSize = SettingsStore::TextBufferSize) {
    std::vector<char> buffer(bufferSize, '\0');
    std::uint32_t size = bufferSize;
    if (!key.QueryText(name, buffer.data(), size)) {
        return false;
    }
    if (size > 0 && buffer[size - 1] == '\0') {
        --size;
    } else if (size == bufferSize) {
        return false;
    }
    bytes.assign(buffer.data(), size);
    return true;
}

// A text value ends at its first zero byte.
bool QueryString(RegistryKey& key, std::string_view name, std::string& text,
                 std::uint32_t bufferSize = SettingsStore::TextBufferSize) {
    std::string bytes;
    if (!QueryBytes(key, name, bytes, bufferSize)) {
        return false;
    }
    text = bytes.substr(0, std::strlen(bytes.c_str()));
    return true;
}

void ReadText(RegistryKey& key, std::string_view name, std::string& member) {
    QueryString(key, name, member);
}

// Only a leading "F" reads as clear, so that any other text, the empty one included, is set.
// Returns false when the value could not be read; the member then keeps its value.
bool ReadFlag(RegistryKey& key, std::string_view name, std::int32_t& member) {
    std::string text;
    if (!QueryString(key, name, text)) {
        return false;
    }
    member = text.empty() || text.front() != 'F' ? 1 : 0;
    return true;
}

void ReadNumber(RegistryKey& key, std::string_view name, std::int32_t& member) {
    std::int32_t value = 0;
    if (key.QueryNumber(name, value)) {
        member = value;
    }
}

bool WriteFlag(RegistryKey& key, std::string_view name, std::int32_t member) {
    return key.SetText(name, member != 0 ? TrueText : FalseText);
}

// What the user is told when the key cannot be opened: why, where the key can tell.
std::string OpenFailureMessage(const RegistryKey& key, std::string_view saying) {
    const std::string failure = key.Failure();
    if (failure.empty()) {
        return SettingsStore::RegistryErrorMessage;
    }
    return std::string(saying) + failure + '.';
}

// The list is read in one request: line by line, a control on another thread would be asked
// twice per line, and each answer costs a pass over its whole text.
} // namespace

std::string SettingsStore::UploadListText(const TextControl& uploadList) {
    const std::string text = uploadList.GetText();
    std::string stored;
    for (std::size_t begin = 0; begin <= text.size();) {
        const std::size_t end = std::min(text.find("\r\n", begin), text.size());
        const std::string_view line =
            CutUtf8Line(std::string_view(text).substr(begin, end - begin), UploadLineLimit);
        if (!line.empty()) {
            stored += line;
            stored += UploadLineEnd;
        }
        begin = end + 2;
    }
    return stored;
}

namespace {

// Every "?" ends a line; whatever follows the last one is dropped.
std::string UploadListLines(const std::string& stored) {
    std::string lines;
    std::string line;
    for (char c : stored) {
        if (c == UploadLineEnd) {
            lines += line;
            lines += "\r\n";
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Only an absolute folder counts, as for the other XDG folders.
std::string PicturesFolder() {
    const std::string pictures = EnvironmentText("XDG_PICTURES_DIR");
    if (pictures.starts_with('/')) {
        return pictures;
    }
    return EnvironmentText("HOME") + "/Pictures";
}

} // namespace

SettingsStore::SettingsStore(RegistryKeyFactory& registry, MainDlgSettings& settings,
                             SettingsMessageFunction showMessage, SecretStore* secrets)
    : registry(registry), settings(settings), showMessage(std::move(showMessage)),
      secrets(secrets) {}

MainDlgSettings SettingsStore::FirstRunSettings() {
    const std::string folder = PicturesFolder() + "/Vellicor/";
    MainDlgSettings s;
    s.captureFile = folder + "screen.bmp";
    s.imageFile = folder + "screen.gif";
    s.animationFile = folder + "animation.gif";
    s.rate = 10;
    s.span = 120;
    s.frameDelay = 300;
    s.skipMinutes = 5;
    s.captureEnabled = 1;
    s.captureInterval = 5;
    s.ftpMode = 1;
    s.uploadViaTempFile = 1;
    s.changedPartOnly = 1;
    return s;
}

void SettingsStore::LoadSettings() {
    // Opening the key would create it, and the next start would no longer be the first.
    if (!registry.Exists()) {
        settings = FirstRunSettings();
        return;
    }
    std::unique_ptr<RegistryKey> key = registry.NewKey();
    if (!key->Create(RegistryKey::Access::Read)) {
        showMessage(OpenFailureMessage(*key, ReadFailurePrefix));
        return;
    }
    for (const SettingRow* row : SettingsInLoadOrder()) {
        if (!IsListKind(row->kind)) {
            LoadSetting(*key, *row);
        }
    }
    key->Close();
}

void SettingsStore::LoadSetting(RegistryKey& key, const SettingRow& row) {
    const SettingMember& member = row.member;
    switch (row.kind) {
    case SettingKind::Text:
        ReadText(key, row.name, settings.*member.text);
        break;
    case SettingKind::Password:
        LoadPassword(key, row.name);
        break;
    case SettingKind::Number:
        ReadNumber(key, row.name, settings.*member.number);
        break;
    case SettingKind::CheckBox:
        ReadFlag(key, row.name, settings.*member.number);
        break;
    case SettingKind::RadioGroup:
        if (!ReadFlag(key, row.name, settings.*member.number)) {
            settings.*member.number = 0;
        }
        break;
    case SettingKind::ListBox:
    case SettingKind::UploadList:
        break;
    }
}

// The scrambled password is read whole: a scrambled character may be a zero byte. The empty
// text stands for a password in the secret store; settings saved where there was none keep
// theirs here.
void SettingsStore::LoadPassword(RegistryKey& key, std::string_view name) {
    std::string scrambled;
    if (!QueryBytes(key, name, scrambled)) {
        return;
    }
    if (scrambled.empty()) {
        ReadKeptPassword();
    } else {
        settings.ftpPassword = UnscramblePassword(scrambled);
    }
}

void SettingsStore::ReadKeptPassword() {
    if (secrets == nullptr) {
        return;
    }
    keptAccount = PasswordAccount(settings);
    keptSecret = KeptSecret::Unknown;
    // The automatic start runs as the dialog shows: the password must be there by then.
    if (settings.autoStart == 1) {
        std::string password;
        TakeKeptPassword(secrets->ReadSecret(keptAccount, password), password);
        return;
    }
    readPending = true;
    secrets->ReadSecretInBackground(
        keptAccount, [alive = std::weak_ptr<SettingsStore*>(alive)](SecretStore::Result result,
                                                                    const std::string& password) {
            const std::shared_ptr<SettingsStore*> store = alive.lock();
            if (store && (*store)->readPending) {
                (*store)->readPending = false;
                (*store)->TakeKeptPassword(result, password);
            }
        });
}

void SettingsStore::TakeKeptPassword(SecretStore::Result result, const std::string& password) {
    switch (result) {
    case SecretStore::Result::Done:
        if (settings.ftpPassword.empty()) {
            settings.ftpPassword = password;
        }
        keptSecret = KeptSecret::Held;
        break;
    case SecretStore::Result::NotFound:
        keptSecret = KeptSecret::None;
        break;
    case SecretStore::Result::Unavailable:
        keptSecret = KeptSecret::Unknown;
        break;
    }
}

void SettingsStore::LoadListSettings(MainDlgSettingsControls controls) {
    if (!registry.Exists()) {
        return;
    }
    std::unique_ptr<RegistryKey> key = registry.NewKey();
    if (!key->Create(RegistryKey::Access::Read)) {
        return;
    }
    for (const SettingRow* row : SettingsInLoadOrder()) {
        if (IsListKind(row->kind)) {
            LoadListSetting(*key, *row, controls);
        }
    }
    key->Close();
}

void SettingsStore::LoadListSetting(RegistryKey& key, const SettingRow& row,
                                    const MainDlgSettingsControls& controls) {
    if (row.kind == SettingKind::ListBox) {
        std::int32_t position = 0;
        if (key.QueryNumber(row.name, position)) {
            (controls.*row.member.list)->SetCurSel(position);
        }
        return;
    }
    TextControl& uploadList = *(controls.*row.member.lines);
    // The list is read whole, however long it is: a list lost at loading would be saved
    // empty at the next Exit.
    std::string stored;
    QueryString(key, row.name, stored, RegistryKeySizeLimit + 1);
    const std::string lines = UploadListLines(stored);
    if (!lines.empty()) {
        uploadList.SetText(uploadList.GetText() + lines);
    }
}

bool SettingsStore::SaveSettings(MainDlgSettingsControls controls) {
    std::unique_ptr<RegistryKey> key = registry.NewKey();
    if (!key->Create(RegistryKey::Access::Write)) {
        showMessage(OpenFailureMessage(*key, SaveFailurePrefix));
        return false;
    }
    bool set = true;
    for (const SettingRow& row : SettingsInSaveOrder()) {
        set = SaveSetting(*key, row, controls) && set;
    }
    // The key stores nothing of a save in which a value failed.
    const bool stored = key->Close() && set;
    if (!stored) {
        const std::string failure = key->Failure();
        showMessage(failure.empty() ? std::string(SaveFailedMessage)
                                    : SaveFailurePrefix + failure + '.');
    }
    return stored;
}

bool SettingsStore::SaveSetting(RegistryKey& key, const SettingRow& row,
                                const MainDlgSettingsControls& controls) {
    const SettingMember& member = row.member;
    switch (row.kind) {
    case SettingKind::Text:
        return key.SetText(row.name, settings.*member.text);
    case SettingKind::Password:
        return key.SetText(row.name, StoredPassword());
    case SettingKind::Number:
        return key.SetNumber(row.name, settings.*member.number);
    case SettingKind::CheckBox:
    case SettingKind::RadioGroup:
        return WriteFlag(key, row.name, settings.*member.number);
    case SettingKind::ListBox:
        return key.SetNumber(row.name, (controls.*member.list)->GetCurSel());
    case SettingKind::UploadList:
        return key.SetText(row.name, UploadListText(*(controls.*member.lines)));
    }
    return false;
}

const char* SettingsStore::UploadListRefusal(const TextControl& uploadList) {
    return UploadListText(uploadList).size() > UploadListSizeLimit ? UploadListTooLargeMessage
                                                                   : nullptr;
}

// The secret store takes the password first, so that "EG" only loses it once it is kept there.
// A password stored here scrambled, as older settings have it, moves into the secret store.
std::string SettingsStore::StoredPassword() {
    const std::string& password = settings.ftpPassword;
    if (secrets == nullptr) {
        return ScramblePassword(password);
    }
    // A password the secret store did not hand out at loading was never shown, so an empty
    // one is no reason to forget it.
    if (password.empty() && keptSecret == KeptSecret::Unknown) {
        return {};
    }
    // What the store held is decided here now; an answer still to come is out of date.
    readPending = false;
    const std::string account = PasswordAccount(settings);
    if (keptSecret == KeptSecret::Held && keptAccount != account) {
        secrets->DeleteSecret(keptAccount);
    }
    keptAccount = account;
    keptSecret = KeptSecret::None;
    if (password.empty()) {
        secrets->DeleteSecret(account);
        return {};
    }
    if (secrets->WriteSecret(account, password) == SecretStore::Result::Done) {
        keptSecret = KeptSecret::Held;
        return {};
    }
    return ScramblePassword(password);
}

std::string SettingsStore::PasswordAccount(const MainDlgSettings& settings) {
    return settings.ftpLogin + '@' + settings.remoteLocation;
}
