/*
 * Builds the confirmation asked before --replace deletes anything. With yes, an empty function is
 * returned. Otherwise the returned closure captures the token's place text, lists each deletion on
 * its own indented line, and reads one answer line from standard input. It refuses with a usage
 * error when standard input is not a terminal.
 */
#include "app/companion/replace_question.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

std::function<bool(const std::vector<std::string>&)> ReplaceQuestion(const TokenRef& token,
                                                                     bool yes) {
    if (yes) return {};
    const std::string place = DescribePlace(token.place());
    return [place](const std::vector<std::string>& deletions) {
        std::string what;
        for (const std::string& line : deletions) what += "\n  " + line;
        if (::isatty(STDIN_FILENO) != 1) {
            throw CompanionError(ExitStatus::Usage,
                                 place + ": --replace would delete:" + what +
                                     "\nwithout a terminal to ask, --replace needs --yes; "
                                     "nothing was changed");
        }
        std::fprintf(stderr, "%s: --replace deletes:%s\nDelete these? [y/N] ", place.c_str(),
                     what.c_str());
        std::fflush(stderr);
        std::string answer;
        std::getline(std::cin, answer);
        // Any other answer counts as no, including an empty line or the end of input.
        return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
    };
}
