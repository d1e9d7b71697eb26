/*
 * Reads a token whole inside one session and converts that read into a token image, reporting each
 * sensor read on the progress line.
 */
#include "app/companion/token_reader.h"

#include <string>

#include "store/whole_token.h"

TokenImage ReadTokenImage(TokenRef& token, ProgressLine& progress) {
    return token.inSession([&](TokenSession& session) {
        return StoreCall(token.place(), "cannot read the token", [&] {
            return ImageOfToken(ReadWholeToken(session, [&](std::size_t read) {
                progress.show("reading sensor " + std::to_string(read));
            }));
        });
    });
}
