/*
 * Turns a command-line argument into a labelled image. A token argument is read from the token,
 * and anything else is loaded as a backup file.
 */
#include "app/companion/image_source.h"

#include "app/companion/backup_file.h"
#include "app/companion/token_reader.h"

NamedImage LoadImage(const std::string& argument, ProgressLine& progress) {
    if (ParseTokenArgument(argument)) {
        TokenRef token = TokenRef::resolve(argument);
        return {ReadTokenImage(token, progress), "token " + argument};
    }
    return {LoadBackupFile(argument), argument == kStandardStream ? "standard input" : argument};
}
