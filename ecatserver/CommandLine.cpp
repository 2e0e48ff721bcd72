/*
 * Turns a list of words into one executed command. runToolProcess secures the standard
 * descriptors, puts its own buffer behind std::cout and calls runCommandLine, which parses the
 * words into a Line, looks up the command, hands it the options through setters and executes it.
 * Parse, lookup and command failures travel as exceptions up to runCommandLine, which prints them
 * to standard error and returns 1. Output failures are found afterwards, when the buffer is
 * closed, and override the command's status.
 */
#include "ecatserver/CommandLine.h"

#include "ecatserver/CommandCrc.h"
#include "ecatserver/CommandDownload.h"
#include "ecatserver/CommandFoeWrite.h"
#include "ecatserver/CommandMaster.h"
#include "ecatserver/CommandRegRead.h"
#include "ecatserver/CommandRegWrite.h"
#include "ecatserver/CommandSiiRead.h"
#include "ecatserver/CommandSiiWrite.h"
#include "ecatserver/CommandStates.h"
#include "ecatserver/CommandUpload.h"
#include "ecatserver/CommandVersion.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

using CommandFactory = std::unique_ptr<Command> (*)();

// Gives every command class a plain function of the same type, so that one array can hold them
// all. A new command needs its header included and an entry in kCommands; lookup and usage text
// both follow from that.
template <typename C>
std::unique_ptr<Command> make()
{
    return std::make_unique<C>();
}

/// The commands of the command line, one line each, by name.
const CommandFactory kCommands[] = {
    make<CommandCrc>,
    make<CommandDownload>,
    make<CommandFoeWrite>,
    make<CommandMaster>,
    make<CommandRegRead>,
    make<CommandRegWrite>,
    make<CommandSiiRead>,
    make<CommandSiiWrite>,
    make<CommandStates>,
    make<CommandUpload>,
    make<CommandVersion>,
};

// The letter is also the key setOption switches on, so it must be unique, and a new option needs a
// case there as well as a row in kOptions.
struct Option {
    const char *name;
    char letter;
    bool takesValue;
};

const Option kOptions[] = {
    {"master", 'm', true},    {"alias", 'a', true},     {"position", 'p', true},  {"domain", 'd', true},
    {"type", 't', true},      {"output-file", 'o', true}, {"skin", 's', true},    {"emergency", 'e', false},
    {"force", 'f', false},    {"quiet", 'q', false},    {"verbose", 'v', false},  {"help", 'h', false},
};

/// The options and words of a command line.
struct Line {
    // The initial values reach the command's setters unchanged when an option is absent.
    std::string masters = "-";
    std::string aliases = "-";
    std::string positions = "-";
    std::string domains = "-";
    std::string dataType;
    std::string outputFile;
    std::string skin;
    bool emergency = false;
    bool force = false;
    bool help = false;
    Command::Verbosity verbosity = Command::Normal;
    std::vector<std::string> words;   // the command word and its arguments
};

// Derives from std::exception through runtime_error, so the handler in runCommandLine prints its
// message like that of a failed command.
class LineError : public std::runtime_error {
public:
    explicit LineError(const std::string &message) : std::runtime_error(message) {}
};

// A repeated option overwrites the earlier value. Quiet and verbose share one field, so whichever
// comes last wins. The value is ignored for options that take none.
void setOption(Line &line, const Option &option, const std::string &value)
{
    switch (option.letter) {
    case 'm': line.masters = value; break;
    case 'a': line.aliases = value; break;
    case 'p': line.positions = value; break;
    case 'd': line.domains = value; break;
    case 't': line.dataType = value; break;
    case 'o': line.outputFile = value; break;
    case 's': line.skin = value; break;
    case 'e': line.emergency = true; break;
    case 'f': line.force = true; break;
    case 'q': line.verbosity = Command::Quiet; break;
    case 'v': line.verbosity = Command::Verbose; break;
    case 'h': line.help = true; break;
    }
}

Line parseLine(const std::vector<std::string> &words)
{
    Line line;
    bool optionsEnded = false;
    // Starts at 1 because the first word is the program's name.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string &word = words[i];
        // A lone "-" is shorter than two characters and so counts as an argument, which lets
        // commands use it for standard input. An argument such as "-1" must follow "--", or it is
        // taken for an option.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            line.words.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word[1] == '-') {
            const std::size_t equals = word.find('=');
            // For "--master=0,2" the equals sign is at index 8, so six characters from index 2
            // give "master" and the rest after the sign is the value "0,2".
            const std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const Option *option = nullptr;
            for (const Option &candidate : kOptions) {
                // Long names must match in full; abbreviations are accepted for commands but not
                // for options.
                if (name == candidate.name)
                    option = &candidate;
            }
            if (option == nullptr)
                throw LineError("Unknown option '--" + name + "'!");
            if (!option->takesValue) {
                if (equals != std::string::npos)
                    throw LineError("Option '--" + name + "' takes no value!");
                setOption(line, *option, "");
            } else if (equals != std::string::npos) {
                setOption(line, *option, word.substr(equals + 1));
            } else if (i + 1 < words.size()) {
                // The next word is taken whatever it looks like, even with a leading dash, so
                // "--master -" works. Advancing i keeps it from being parsed again.
                setOption(line, *option, words[++i]);
            } else {
                throw LineError("Option '--" + name + "' needs a value!");
            }
        } else {
            // Short options, several in one word; one that takes a value takes the rest of the word or
            // the next word.
            for (std::size_t k = 1; k < word.size(); ++k) {
                const Option *option = nullptr;
                for (const Option &candidate : kOptions) {
                    if (word[k] == candidate.letter)
                        option = &candidate;
                }
                if (option == nullptr)
                    throw LineError(std::string("Unknown option '-") + word[k] + "'!");
                if (!option->takesValue) {
                    setOption(line, *option, "");
                } else if (k + 1 < word.size()) {
                    setOption(line, *option, word.substr(k + 1));
                    break;
                } else if (i + 1 < words.size()) {
                    setOption(line, *option, words[++i]);
                } else {
                    throw LineError(std::string("Option '-") + word[k] + "' needs a value!");
                }
            }
        }
    }
    return line;
}

/// The command a word names: the command of that name, else the one command whose name begins with
/// it, else the one command whose name holds its characters in order.
std::unique_ptr<Command> findCommand(const std::string &word)
{
    // Names belong to the command objects, so one of each is built for the search and those not
    // chosen are destroyed on return.
    std::vector<std::unique_ptr<Command>> commands;
    for (const CommandFactory factory : kCommands)
        commands.push_back(factory());
    // An exact name is tried first, so a command stays reachable even if its name also begins
    // another one.
    for (auto &command : commands) {
        if (command->getName() == word)
            return std::move(command);
    }
    // The looser abbreviation match is tried only if no prefix matched; several prefix matches are
    // an error at once.
    for (const bool byPrefix : {true, false}) {
        std::vector<std::unique_ptr<Command> *> matching;
        for (auto &command : commands) {
            if (byPrefix ? command->matchesSubstr(word) : command->matchesAbbrev(word))
                matching.push_back(&command);
        }
        // The pointer refers to an element of commands, which must not grow during the search.
        // Moving from it hands ownership to the caller.
        if (matching.size() == 1)
            return std::move(*matching.front());
        if (matching.size() > 1) {
            std::string names;
            for (const auto *command : matching)
                names += " " + (*command)->getName();
            throw LineError("Ambiguous command abbreviation '" + word + "'! Matching:" + names);
        }
    }
    throw LineError("Unknown command '" + word + "'!");
}

// "/usr/bin/tool" becomes "tool"; a path without a slash, including an empty one, is returned as
// it is.
std::string baseName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string usage(const std::string &program)
{
    std::stringstream text;
    text << "Usage: " << program << " <COMMAND> [OPTIONS] [ARGUMENTS]" << std::endl
         << std::endl
         << "Commands (may be shortened):" << std::endl;
    for (const CommandFactory factory : kCommands) {
        const std::unique_ptr<Command> command = factory();
        // setw gives a minimum width, not a limit: "foe_write" has nine characters and gets one
        // blank before its description.
        text << "  " << std::left << std::setw(10) << command->getName() << command->getBriefDescription()
             << std::endl;
    }
    text << std::endl
         << "Global options:" << std::endl
         << "  --master  -m <master>  Master selection: a comma-separated" << std::endl
         << "                         list with ranges, such as 0,2-3." << std::endl
         << "                         Default: - (all)." << std::endl
         << "  --force   -f           Go on where the command would refuse." << std::endl
         << "  --quiet   -q           Output less information." << std::endl
         << "  --verbose -v           Output more information." << std::endl
         << "  --help    -h           Show the help of a command." << std::endl
         << std::endl
         << "'" << program << " help <COMMAND>' shows the help of a command." << std::endl;
    return text.str();
}

/// Fills the standard descriptors that are closed with /dev/null, open for the other direction;
/// false when one cannot be filled.
bool holdStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        // Only EBADF means the descriptor is closed; any other answer leaves it alone.
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number is this one, as the lower ones are open.
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held != fd) {
            if (held >= 0) {
                ::close(held);
                // Set after close, which may itself change errno, because the caller puts errno
                // into its message.
                errno = EBADF;
            }
            return false;
        }
    }
    return true;
}

/// Standard output as the tool writes it: buffered, into descriptor 1, keeping the errno of the
/// first write that failed (later output is dropped).
class OutputBuffer : public std::streambuf {
public:
    OutputBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }

    /// Writes what is buffered and closes the descriptor; 0, or the errno of the first failure.
    int close()
    {
        // Must come before the descriptor is closed, or the last buffered bytes would be lost.
        sync();
        // A descriptor closed before any output is no failure; one closed with output failed above.
        if (::close(STDOUT_FILENO) != 0 && errno != EBADF && error_ == 0)
            error_ = errno;
        return error_;
    }

protected:
    int_type overflow(int_type c) override
    {
        // Called when the buffer is full. Draining resets it, so the character that did not fit
        // becomes the first of the next block. Returning eof tells the stream that output failed.
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            buffer_[0] = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain()
    {
        const char *at = pbase();
        // write may take less than it was offered: if 4 of 10 bytes go out, the next round offers
        // the other 6. An interrupted call is repeated, while a return of 0 is recorded as EIO so
        // that the loop cannot spin forever.
        while (error_ == 0 && at < pptr()) {
            const ssize_t put = ::write(STDOUT_FILENO, at, static_cast<std::size_t>(pptr() - at));
            if (put > 0)
                at += put;
            else if (put == 0 || errno != EINTR)
                error_ = put == 0 ? EIO : errno;
        }
        // Runs after a failure too, which discards the unwritten bytes and leaves room for output
        // that will also be dropped.
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ == 0;
    }

    char buffer_[4096];
    int error_ = 0;
};

}  // namespace

int runToolProcess(const std::vector<std::string> &words)
{
    // Comes first, before any command can open a device or file that would land on a free standard
    // number.
    if (!holdStandardDescriptors()) {
        std::cerr << "Failed to hold a closed standard descriptor with /dev/null: " << std::strerror(errno)
                  << std::endl;
        return 1;
    }
    OutputBuffer output;
    std::streambuf *const previous = std::cout.rdbuf(&output);
    const int status = runCommandLine(words);
    std::cout.flush();
    // std::cout outlives the local buffer, so the previous one must be back in place before this
    // function returns. Replacing the buffer also clears the stream's error state, which is why
    // failure is judged by close below.
    std::cout.rdbuf(previous);
    const int error = output.close();
    // A command that succeeded still ends with status 1 if its output could not be written in
    // full.
    if (error == 0)
        return status;
    std::cerr << "Failed to write to standard output: " << std::strerror(error) << std::endl;
    return 1;
}

int runCommandLine(const std::vector<std::string> &words)
{
    std::ostream &out = std::cout;
    std::ostream &err = std::cerr;
    const std::string program = baseName(words.empty() ? std::string() : words.front());
    try {
        Line line = parseLine(words);
        if (line.words.empty()) {
            // Help that was asked for is a success on standard output; a missing command prints
            // the same text to standard error and fails.
            if (line.help) {
                out << usage(program);
                return 0;
            }
            err << usage(program);
            return 1;
        }
        // Handled before the lookup, so "help" needs no entry in kCommands and must be spelled
        // out. The word after it may be shortened like any command, and further words are ignored.
        if (line.words.front() == "help") {
            if (line.words.size() == 1)
                out << usage(program);
            else
                out << findCommand(line.words[1])->helpString(program);
            return 0;
        }

        const std::unique_ptr<Command> command = findCommand(line.words.front());
        if (line.help) {
            out << command->helpString(program);
            return 0;
        }
        // All settings are applied before execute, including the defaults of options that were not
        // given.
        command->setMasters(line.masters);
        command->setVerbosity(line.verbosity);
        command->setAliases(line.aliases);
        command->setPositions(line.positions);
        command->setDomains(line.domains);
        command->setDataType(line.dataType);
        command->setOutputFile(line.outputFile);
        command->setSkin(line.skin);
        command->setForce(line.force);
        command->setEmergency(line.emergency);
        // Drops the command word, so the command sees just its own arguments.
        const Command::StringVector args(line.words.begin() + 1, line.words.end());
        command->execute(args);
        return 0;
    } catch (const std::exception &e) {
        err << e.what() << std::endl;
    } catch (...) {
        err << "Unknown failure" << std::endl;
    }
    return 1;
}
