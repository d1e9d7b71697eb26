#include "store/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// One iconv conversion descriptor, closed when it ends.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // iconv_open's documented failure value is (iconv_t)-1.
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " +
                                     to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much of in as it can, appending to out; in is advanced past what was
    // converted. Returns 0 when everything was converted, else the errno that stopped it
    // (EILSEQ: an invalid or unconvertible sequence at the front of in; EINVAL: in ends in
    // the middle of a sequence).
    int convert(std::string_view& in, std::string& out) {
        char* inPtr = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        int stop = 0;
        while (inLeft > 0) {
            char buffer[256];
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
                stop = errno;
                break;
            }
        }
        in.remove_prefix(in.size() - inLeft);
        return stop;
    }

  private:
    iconv_t cd_;
};

}  // namespace

std::optional<std::string> Utf8ToCp1251(std::string_view text) {
    Converter converter("WINDOWS-1251", "UTF-8");
    std::string out;
    if (converter.convert(text, out) != 0) return std::nullopt;
    return out;
}

std::string Cp1251ToUtf8(std::string_view text) {
    Converter converter("UTF-8", "WINDOWS-1251");
    std::string out;
    // Every byte is a whole character, so a stop can only be a byte without a mapping.
    while (converter.convert(text, out) != 0 && !text.empty()) {
        out += kReplacementUtf8;
        text.remove_prefix(1);
    }
    return out;
}
