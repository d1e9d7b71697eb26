/*
 * Does a token backup and restore through plain PC/SC commands, as the floor the bench compares
 * the companion against. FloorCard holds one connection inside a card transaction and splits each
 * answer into its data and status word; the command builders, readSelected, writeSelected and walk
 * work on top of it. FloorBackup fills a FloorImage from a token and FloorRestore writes one onto
 * a token without boards; both log in first and log out last. SaveFloorImage puts an image's file
 * contents into a file.
 */
#include "bench/tokenctl_floor.h"

#include <PCSC/winscard.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "card/access_rules.h"
#include "card/file_info.h"

namespace {

using emulator::Bytes;

constexpr std::uint16_t kOk = 0x9000;
constexpr std::uint16_t kNotFound = 0x6A82;
// Lengths go in one byte, where 256 is sent as 0, so reads and writes move at most 256 bytes per
// command.
constexpr std::size_t kPiece = 256;
constexpr std::uint16_t kSystemDirectory = 0x0000;
constexpr std::uint16_t kNameFileId = 0x1000;
constexpr char kUserPassword[] = "Vosqadrm";

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("floor: " + what);
}

// Any result but SCARD_S_SUCCESS becomes the floor's runtime_error, with the call's name and
// pcsc_stringify_error's text.
void check(const char* call, LONG rc) {
    if (rc != SCARD_S_SUCCESS) fail(std::string(call) + ": " + pcsc_stringify_error(rc));
}

struct Answer {
    Bytes data;
    std::uint16_t status = 0;
};

// One connection to one reader's token inside one card transaction.
class FloorCard {
  public:
    // Shares the reader, accepts T=0 or T=1 and picks the matching PCI; the transaction keeps the
    // card to this connection until the destructor ends it.
    explicit FloorCard(const std::string& reader) {
        check("SCardEstablishContext",
              SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_));
        DWORD protocol = 0;
        check("SCardConnect",
              SCardConnect(context_, reader.c_str(), SCARD_SHARE_SHARED,
                           SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_, &protocol));
        pci_ = protocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        check("SCardBeginTransaction", SCardBeginTransaction(card_));
    }
    // Ends the transaction, disconnects and releases the context in the reverse order of the
    // constructor, ignoring their results.
    ~FloorCard() {
        SCardEndTransaction(card_, SCARD_LEAVE_CARD);
        SCardDisconnect(card_, SCARD_LEAVE_CARD);
        SCardReleaseContext(context_);
    }
    FloorCard(const FloorCard&) = delete;
    FloorCard& operator=(const FloorCard&) = delete;

    // The last two bytes of the answer are the status word, high byte first: an answer ending 90
    // 00 gives status 9000 and the bytes before them as data.
    Answer send(const Bytes& command) {
        unsigned char answer[kPiece + 2];
        DWORD length = sizeof answer;
        check("SCardTransmit",
              SCardTransmit(card_, pci_, command.data(), static_cast<DWORD>(command.size()),
                            nullptr, answer, &length));
        if (length < 2) fail("answer without a status word");
        return {Bytes(answer, answer + length - 2),
                static_cast<std::uint16_t>(answer[length - 2] << 8 | answer[length - 1])};
    }

    // The error names the command's first two bytes and the status, as in "command 00 B0 answered
    // 6A82".
    Answer expect(const Bytes& command) {
        Answer answer = send(command);
        if (answer.status != kOk) {
            char text[64];
            std::snprintf(text, sizeof text, "command %02X %02X answered %04X", command[0],
                          command[1], answer.status);
            fail(text);
        }
        return answer;
    }

  private:
    SCARDCONTEXT context_ = 0;
    SCARDHANDLE card_ = 0;
    const SCARD_IO_REQUEST* pci_ = nullptr;
};

std::uint8_t low(std::uint16_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}
std::uint8_t high(std::uint16_t value) {
    return static_cast<std::uint8_t>(value >> 8);
}

// Appends a one-byte length and the data; callers keep size at most kPiece, as a larger size does
// not fit the byte.
Bytes withData(Bytes header, const std::uint8_t* data, std::size_t size) {
    header.push_back(static_cast<std::uint8_t>(size));  // 0 carries 256
    header.insert(header.end(), data, data + size);
    return header;
}

Bytes logIn() {
    return withData({0x00, 0x20, 0x00, 0x02}, reinterpret_cast<const std::uint8_t*>(kUserPassword),
                    sizeof kUserPassword - 1);
}
const Bytes kLogout{0x80, 0x40, 0x00, 0x00};
const Bytes kReadId{0x00, 0xCA, 0x01, 0x81, 0x04};
const Bytes kSelectRoot{0x00, 0xA4, 0x00, 0x04, 0x02, 0x00, 0x3F};
const Bytes kSelectFirst{0x00, 0xA4, 0x00, 0x04};
const Bytes kSelectParent{0x00, 0xA4, 0x03, 0x04};

// The ID goes low byte first: 0x1001 is sent as 01 10.
Bytes selectNext(std::uint16_t id) {
    return {0x00, 0xA4, 0x00, 0x06, 0x02, low(id), high(id)};
}

// Two bytes per ID, each low byte first, so a three-ID path carries a length of 6.
Bytes selectPath(const std::vector<std::uint16_t>& ids) {
    Bytes command{0x00, 0xA4, 0x08, 0x04, static_cast<std::uint8_t>(2 * ids.size())};
    for (std::uint16_t id : ids) {
        command.push_back(low(id));
        command.push_back(high(id));
    }
    return command;
}

Bytes create(const Token::FileInfo& info) {
    const auto description = info.encode();
    return withData({0x00, 0xE0, 0x00, 0x00}, description.data(), description.size());
}

Token::FileInfo describe(const Answer& answer) {
    return Token::FileInfo::parse(answer.data.data(),
                                  static_cast<std::uint32_t>(answer.data.size()));
}

// The selected data file, read whole.
Bytes readSelected(FloorCard& card, std::size_t size) {
    // Reads at the running offset, high byte then low, until size bytes have arrived; a 340-byte
    // file takes 256 bytes at offset 0, then 84 at 0x0100. A shorter answer just moves the offset
    // less, and an empty one fails so the loop cannot spin forever.
    Bytes bytes;
    while (bytes.size() < size) {
        const std::size_t piece = std::min(size - bytes.size(), kPiece);
        const std::uint16_t offset = static_cast<std::uint16_t>(bytes.size());
        const Answer answer =
            card.expect({0x00, 0xB0, high(offset), low(offset), static_cast<std::uint8_t>(piece)});
        if (answer.data.empty()) fail("a read brought no data");
        bytes.insert(bytes.end(), answer.data.begin(), answer.data.end());
    }
    return bytes;
}

// Writes the bytes into the data file just created (and so selected), then reads them back.
void writeSelected(FloorCard& card, const Bytes& bytes) {
    // Writes in the same pieces as readSelected reads, then compares the whole file read back.
    for (std::size_t offset = 0; offset < bytes.size(); offset += kPiece) {
        const std::size_t piece = std::min(bytes.size() - offset, kPiece);
        const auto at = static_cast<std::uint16_t>(offset);
        card.expect(withData({0x00, 0xD6, high(at), low(at)}, bytes.data() + offset, piece));
    }
    if (readSelected(card, bytes.size()) != bytes) fail("a file read back wrong");
}

// Walks the current directory; visit is called with each entry selected and returns whether
// it left that entry's directory (a data file never needs leaving).
template <typename Visit>
void walk(FloorCard& card, Visit visit) {
    // Selects the first entry, then the one after each entry's ID, until 6A82 ends the walk; any
    // other status fails. A directory entry that visit did not leave is left by selecting the
    // parent, so the next step runs in the directory being walked.
    Answer step = card.send(kSelectFirst);
    while (step.status == kOk) {
        const Token::FileInfo entry = describe(step);
        if (!visit(entry) && !entry.isDataFile()) card.expect(kSelectParent);
        step = card.send(selectNext(entry.fileId));
    }
    if (step.status != kNotFound) fail("the walk ended with another status than 6A82");
}

// The four ID bytes come least significant first: 01 00 4B 5A gives 0x5A4B0001.
std::uint32_t readId(FloorCard& card) {
    const Answer answer = card.expect(kReadId);
    if (answer.data.size() != 4) fail("ID answer of another length");
    return static_cast<std::uint32_t>(answer.data[0] | answer.data[1] << 8 | answer.data[2] << 16 |
                                      answer.data[3] << 24);
}

}  // namespace

// Reads the ID, the name file when its path can be selected, then each root directory other than
// the system directory as a board; only data files directly inside a board are kept, each read
// whole with the size its FileInfo gives.
FloorImage FloorBackup(const std::string& reader) {
    FloorCard card(reader);
    FloorImage image;
    card.expect(logIn());
    image.tokenId = readId(card);
    // A failing status here leaves nameFile empty, which FloorRestore takes as no name file.
    const Answer name = card.send(selectPath({kSystemDirectory, kSystemDirectory, kNameFileId}));
    if (name.status == kOk) image.nameFile = readSelected(card, describe(name).size);
    card.expect(kSelectRoot);
    walk(card, [&](const Token::FileInfo& entry) {
        if (entry.isDataFile() || entry.fileId == kSystemDirectory) return false;
        FloorBoard board{entry.fileId, {}};
        walk(card, [&](const Token::FileInfo& file) {
            if (file.isDataFile())
                board.files.push_back({file.fileId, readSelected(card, file.size)});
            return false;
        });
        image.boards.push_back(std::move(board));
        return false;
    });
    card.expect(kLogout);
    return image;
}

// Refuses a token with any board at the root, replaces the name file when the image has one, then
// creates each board under the root and its files, writing each file and reading it back.
void FloorRestore(const std::string& reader, const FloorImage& image) {
    FloorCard card(reader);
    card.expect(logIn());
    readId(card);
    card.expect(kSelectRoot);
    walk(card, [&](const Token::FileInfo& entry) {
        if (!entry.isDataFile() && entry.fileId != kSystemDirectory) fail("the token has boards");
        return false;
    });
    if (!image.nameFile.empty()) {
        card.expect(selectPath({kSystemDirectory, kSystemDirectory}));
        const Answer removed =
            card.send({0x00, 0xE4, 0x00, 0x00, 0x02, low(kNameFileId), high(kNameFileId)});
        // A name file that is already missing is fine; any other status stops the restore.
        if (removed.status != kOk && removed.status != kNotFound) fail("name file not deleted");
        card.expect(create(Token::FileInfo(kNameFileId, Token::AccessRules(1),
                                           static_cast<std::uint16_t>(image.nameFile.size()))));
        writeSelected(card, image.nameFile);
    }
    for (const FloorBoard& board : image.boards) {
        // The root is selected again before each board so the board is created at the top level,
        // not inside the previous one.
        card.expect(kSelectRoot);
        card.expect(create(Token::FileInfo(board.number, Token::AccessRules(3))));
        // The files are created right after their board, relying on creation leaving the new board
        // selected.
        for (const FloorFile& file : board.files) {
            card.expect(create(Token::FileInfo(file.id, Token::AccessRules(1),
                                               static_cast<std::uint16_t>(file.bytes.size()))));
            writeSelected(card, file.bytes);
        }
    }
    card.expect(kLogout);
}

// Writes only the file contents, the name file first and then each board's files in order, with no
// IDs or sizes; it fails only when the file cannot be opened.
void SaveFloorImage(const std::string& path, const FloorImage& image) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write " + path);
    std::fwrite(image.nameFile.data(), 1, image.nameFile.size(), file);
    for (const FloorBoard& board : image.boards) {
        for (const FloorFile& entry : board.files) {
            std::fwrite(entry.bytes.data(), 1, entry.bytes.size(), file);
        }
    }
    std::fclose(file);
}
