#include "card/token_procedures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "card/apdu.h"

namespace Token {
namespace {

constexpr std::uint16_t kFileNotFound = 0x6A82;
constexpr std::uint16_t kPlaceTaken = 0x6A89;

constexpr std::uint8_t kFactoryUserPin[] = {'2', '4', '6', '8', '1', '3', '5', '7'};
constexpr std::uint8_t kFactoryAdminPin[] = {'9', '7', '5', '3', '1', '8', '6', '4'};

// The name file: 3F00/0000/0000/1000. Paths and FileIds travel low byte first.
constexpr std::uint16_t kNameFileId = 0x1000;
constexpr std::uint8_t kNameDirectoryPath[] = {0x00, 0x00, 0x00, 0x00};
constexpr std::uint8_t kNameFilePath[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
constexpr std::uint8_t kNameFileIdBytes[] = {0x00, 0x10};
// Magic "TN" and the version written, 1.0.
constexpr std::uint8_t kNameHeader[] = {0x54, 0x4E, 0x01, 0x00};
constexpr std::size_t kNameOffset = 5;
constexpr std::size_t kMaxNameLength = 255;

constexpr std::uint32_t kMaxPiece = 256;

// Raised by a step that stops the procedure; the reason is already in the out-values.
struct Stopped {};

// The commands of one procedure on one card, and where the reason of a stop goes.
class Steps {
  public:
    Steps(Card& card, LONG* error, std::uint16_t* statusWord)
        : card_(card), error_(error), statusWord_(statusWord) {
        if (error_ != nullptr) *error_ = SCARD_S_SUCCESS;
        if (statusWord_ != nullptr) *statusWord_ = kStatusOk;
    }

    Card& card() { return card_; }

    // Sends the command and returns its status word; a failed exchange stops.
    std::uint16_t send(ApduBasic& command) {
        const LONG code = command.transmit(card_);
        if (code != SCARD_S_SUCCESS) stopWithError(code);
        return command.statusWord();
    }

    // Sends the command; any status word but 9000 stops.
    void expectOk(ApduBasic& command) {
        const std::uint16_t sw = send(command);
        if (sw != kStatusOk) stopWithStatus(sw);
    }

    [[noreturn]] void stopWithError(LONG code) {
        if (error_ != nullptr) *error_ = code;
        throw Stopped{};
    }

    [[noreturn]] void stopWithStatus(std::uint16_t sw) {
        if (statusWord_ != nullptr) *statusWord_ = sw;
        throw Stopped{};
    }

  private:
    Card& card_;
    LONG* error_;
    std::uint16_t* statusWord_;
};

// Gives one level of the card's lock back on every path, a failed lock included.
class Unlocker {
  public:
    explicit Unlocker(Card& card) : card_(card) {}
    ~Unlocker() { card_.unlock(SCARD_LEAVE_CARD); }
    Unlocker(const Unlocker&) = delete;
    Unlocker& operator=(const Unlocker&) = delete;

  private:
    Card& card_;
};

// Runs the procedure's steps under the card's lock; false when a step stopped it.
template <typename Body>
bool runLocked(Card& card, LONG* error, std::uint16_t* statusWord, Body body) {
    Steps steps(card, error, statusWord);
    Unlocker unlocker(card);
    try {
        const LONG locked = card.lock(INFINITE);
        if (locked != SCARD_S_SUCCESS) steps.stopWithError(locked);
        body(steps);
        return true;
    } catch (const Stopped&) {
        return false;
    }
}

SelectParams selectParams(std::uint8_t p1, std::uint8_t p2, const std::uint8_t* data,
                          std::uint8_t length) {
    SelectParams params;
    params.p1 = p1;
    params.p2 = p2;
    params.dataLength = length;
    params.data = data;
    params.le = 0;
    return params;
}

// Raises BadTokenNameFile unless bytes start with the magic and a version this system reads:
// any 0.x, or exactly 1.0.
void checkNameHeader(const std::uint8_t* bytes, std::size_t length) {
    if (length < sizeof kNameHeader || bytes[0] != kNameHeader[0] || bytes[1] != kNameHeader[1]) {
        throw BadTokenNameFile{};
    }
    const std::uint8_t major = bytes[2];
    const std::uint8_t minor = bytes[3];
    if (!(major == 0 || (major == 1 && minor == 0))) throw BadTokenNameFile{};
}

// initToken's directory rules: create file and create object need the user PIN, deletion is
// never allowed.
AccessRules directoryRules() {
    const AccessRule userPin{0x01, 2};
    const AccessRule never{0xFF, 0};
    AccessRules rules;
    rules.setRule(0, &userPin);
    rules.setRule(1, &userPin);
    rules.setRule(6, &never);
    return rules;
}

// The PIN objects' rules: writing and changing need the administrator PIN, verifying is
// always allowed, deletion never.
AccessRules pinRules() {
    const AccessRule adminPin{0x01, 1};
    const AccessRule always{0x00, 0};
    const AccessRule never{0xFF, 0};
    AccessRules rules;
    rules.setRule(0, &adminPin);
    rules.setRule(1, &adminPin);
    rules.setRule(2, &always);
    rules.setRule(6, &never);
    return rules;
}

void createDirectory(Steps& steps, std::uint16_t fileId, const AccessRules& rules) {
    CreateFileApdu create(FileInfo(fileId, rules));
    steps.expectOk(create);
}

void selectParent(Steps& steps) {
    SelectFileApdu select(selectParams(0x03, 0x04, nullptr, 0));
    steps.expectOk(select);
}

void createPin(Steps& steps, std::uint8_t number, std::uint8_t option1, const std::uint8_t* pin,
               std::uint8_t length) {
    Ocp object(number, 1, pinRules(), option1, 1, 0xFF);
    object.setValue(pin, length);
    CreateDOApdu create(object);
    steps.expectOk(create);
}

void initSteps(Steps& steps) {
    ApduS start(0x80, 0x7A, 0x00, 0x00);
    steps.expectOk(start);

    const AccessRules rules = directoryRules();
    createDirectory(steps, 0x3F00, rules);
    createDirectory(steps, 0x0000, rules);
    createDirectory(steps, 0x0000, rules);

    createPin(steps, 2, 2, kFactoryUserPin, sizeof kFactoryUserPin);
    createPin(steps, 1, 1, kFactoryAdminPin, sizeof kFactoryAdminPin);

    VerifyApdu login(2, kFactoryUserPin, sizeof kFactoryUserPin);
    login.setBroadcast(false);
    steps.expectOk(login);

    createDirectory(steps, 0x0001, rules);
    selectParent(steps);
    createDirectory(steps, 0x0002, rules);
    selectParent(steps);
    selectParent(steps);
    createDirectory(steps, 0x0001, rules);

    ApduS end(0x80, 0x7B, 0x00, 0x00);
    steps.expectOk(end);

    // Leave the connection logged in as administrator; neither outcome matters here.
    ResetAccessRightsApdu logout;
    logout.setBroadcast(false);
    logout.transmit(steps.card());
    VerifyApdu adminLogin(1, kFactoryAdminPin, sizeof kFactoryAdminPin);
    adminLogin.setBroadcast(false);
    adminLogin.transmit(steps.card());
}

// Reads the selected file of the given size in pieces. Raises BadTokenNameFile when the token
// stops giving data before its end.
std::vector<std::uint8_t> readSelectedFile(Steps& steps, std::size_t size) {
    std::vector<std::uint8_t> content(size);
    std::size_t offset = 0;
    while (offset < content.size()) {
        const std::size_t wanted = std::min<std::size_t>(content.size() - offset, kMaxPiece);
        ReadBinaryApdu read(static_cast<std::uint16_t>(offset),
                            static_cast<std::uint8_t>(wanted == kMaxPiece ? 0 : wanted));
        steps.expectOk(read);
        const std::size_t got = std::min<std::size_t>(read.responseLength(), wanted);
        // Asking for the same offset again would never end.
        if (got == 0) throw BadTokenNameFile{};
        std::copy_n(read.responseData(), got,
                    content.begin() + static_cast<std::ptrdiff_t>(offset));
        offset += got;
    }
    return content;
}

// Reads the whole name file. Raises BadTokenNameFile when there is none, it is too short,
// or the token stops giving data before its end.
std::vector<std::uint8_t> readNameFile(Steps& steps) {
    SelectFileApdu select(selectParams(0x08, 0x04, kNameFilePath, sizeof kNameFilePath));
    const std::uint16_t sw = steps.send(select);
    if (sw == kFileNotFound) throw BadTokenNameFile{};
    if (sw != kStatusOk) steps.stopWithStatus(sw);

    const FileInfo info = FileInfo::fromSelectAnswer(select);
    if (info.size <= 4) throw BadTokenNameFile{};
    return readSelectedFile(steps, info.size);
}

// Copies at most bufferSize - 1 bytes of text (stopping at a 0 byte) and terminates it;
// with fillRest the remainder of the buffer is zeroed too.
void storeText(const std::uint8_t* text, std::size_t length, char* buffer, std::size_t bufferSize,
               bool fillRest) {
    if (buffer == nullptr || bufferSize == 0) return;
    const std::size_t limit = std::min(length, bufferSize - 1);
    std::size_t n = 0;
    while (n < limit && text[n] != 0) {
        buffer[n] = static_cast<char>(text[n]);
        ++n;
    }
    const std::size_t end = fillRest ? bufferSize : n + 1;
    std::fill(buffer + n, buffer + end, '\0');
}

void storeName(const std::vector<std::uint8_t>& content, char* buffer, std::size_t bufferSize) {
    checkNameHeader(content.data(), content.size());
    const std::size_t length = content[4];
    if (length > content.size() - kNameOffset) throw BadTokenNameFile{};
    storeText(content.data() + kNameOffset, length, buffer, bufferSize, false);
}

std::string nameOf(const std::vector<std::uint8_t>& content) {
    checkNameHeader(content.data(), content.size());
    const std::size_t length = content[4];
    if (length > content.size() - kNameOffset) throw BadTokenNameFile{};
    const auto text = content.begin() + kNameOffset;
    return std::string(text, std::find(text, text + static_cast<std::ptrdiff_t>(length), 0));
}

void storePlaceholder(char* buffer, std::size_t bufferSize) {
    storeText(reinterpret_cast<const std::uint8_t*>(kUnnamedTokenName),
              sizeof kUnnamedTokenName - 1, buffer, bufferSize, true);
}

void getNameSteps(Steps& steps, char* buffer, std::size_t bufferSize) {
    try {
        storeName(readNameFile(steps), buffer, bufferSize);
    } catch (const BadTokenNameFile&) {
        storePlaceholder(buffer, bufferSize);
    }
}

// A name write cut off between creating the file and writing its header leaves a file of a
// size this procedure creates that holds nothing but zero bytes.
bool isInterruptedNameFile(Steps& steps, std::size_t size, const ReadBinaryApdu& header) {
    if (size < kNameOffset || size > kNameOffset + kMaxNameLength) return false;
    const std::uint8_t* bytes = header.responseData();
    if (header.responseLength() < sizeof kNameHeader ||
        !std::all_of(bytes, bytes + sizeof kNameHeader, [](std::uint8_t b) { return b == 0; })) {
        return false;
    }
    const std::vector<std::uint8_t> content = readSelectedFile(steps, size);
    return std::all_of(content.begin(), content.end(), [](std::uint8_t b) { return b == 0; });
}

// Raises BadTokenNameFile when the selected file 1000 is neither a name file nor one this
// procedure left unfinished.
void checkSelectedNameFile(Steps& steps, const SelectFileApdu& select) {
    const FileInfo info = FileInfo::fromSelectAnswer(select);
    if (info.size < sizeof kNameHeader) throw BadTokenNameFile{};
    ReadBinaryApdu read(0, sizeof kNameHeader);
    steps.expectOk(read);
    if (isInterruptedNameFile(steps, info.size, read)) return;
    checkNameHeader(read.responseData(), read.responseLength());
}

void setNameSteps(Steps& steps, const std::uint8_t* name, std::uint8_t length) {
    SelectFileApdu directory(
        selectParams(0x08, 0x04, kNameDirectoryPath, sizeof kNameDirectoryPath));
    steps.expectOk(directory);

    SelectFileApdu file(selectParams(0x02, 0x04, kNameFileIdBytes, sizeof kNameFileIdBytes));
    if (steps.send(file) == kStatusOk) {
        try {
            checkSelectedNameFile(steps, file);
        } catch (const BadTokenNameFile&) {
            steps.stopWithStatus(kPlaceTaken);
        }
    }

    DeleteFileApdu remove(kNameFileId);
    const std::uint16_t removed = steps.send(remove);
    if (removed != kStatusOk && removed != kFileNotFound) steps.stopWithStatus(removed);

    CreateFileApdu create(
        FileInfo(kNameFileId, AccessRules(1), static_cast<std::uint16_t>(length + kNameOffset)));
    steps.expectOk(create);

    UpdateBinaryApdu header(0, kNameHeader, sizeof kNameHeader);
    steps.expectOk(header);
    if (length > 0) {
        UpdateBinaryApdu lengthByte(4, &length, 1);
        steps.expectOk(lengthByte);
        UpdateBinaryApdu text(kNameOffset, name, length);
        steps.expectOk(text);
    }
}

}  // namespace

bool initToken(Card& card, LONG* error, std::uint16_t* statusWord) {
    return runLocked(card, error, statusWord, [](Steps& steps) { initSteps(steps); });
}

bool getTokenName(Card& card, char* buffer, std::size_t bufferSize, LONG* error,
                  std::uint16_t* statusWord) {
    return runLocked(card, error, statusWord,
                     [&](Steps& steps) { getNameSteps(steps, buffer, bufferSize); });
}

bool readTokenName(Card& card, std::optional<std::string>& name, LONG* error,
                   std::uint16_t* statusWord) {
    name.reset();
    return runLocked(card, error, statusWord, [&](Steps& steps) {
        try {
            name = nameOf(readNameFile(steps));
        } catch (const BadTokenNameFile&) {
            name.reset();
        }
    });
}

bool setTokenName(Card& card, const char* name, LONG* error, std::uint16_t* statusWord) {
    const std::size_t length = name == nullptr ? 0 : strnlen(name, kMaxNameLength + 1);
    if (name == nullptr || length > kMaxNameLength) {
        // The length byte cannot hold it; refuse before touching the token.
        if (error != nullptr) *error = SCARD_E_INVALID_PARAMETER;
        if (statusWord != nullptr) *statusWord = kStatusOk;
        return false;
    }
    return runLocked(card, error, statusWord, [&](Steps& steps) {
        setNameSteps(steps, reinterpret_cast<const std::uint8_t*>(name),
                     static_cast<std::uint8_t>(length));
    });
}

}  // namespace Token
