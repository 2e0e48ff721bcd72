// "sii_write": checks an SII image from a file (or standard input) and writes it into one slave's SII
// from word 0, recording the outcome in a process-wide result code that the RPC service reads right
// after execute.
#pragma once

#include "ecatserver/Command.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class CommandSiiWrite : public Command {
public:
    /// Result codes of an SII write.
    enum Result : int32_t {
        Written = 0,
        WrongArguments = -1,
        FileNotOpened = -2,
        CheckFailed = -3,
        MasterNotOpened = -4,
        NotOneSlave = -5,
        WriteRefused = -6,
    };

    CommandSiiWrite();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Argument FILENAME ("-" for standard input): loads the image, checks it unless --force is set,
    /// and writes it into the single selected slave.  Every failure sets its result code (loading
    /// failures and the master selection leave the code as it was) and is thrown.
    void execute(const StringVector &args) override;

    /// The result code of the last SII write in this process; 0 before the first.
    static int32_t reSiiValue();

    /// Reads the whole stream as the image into words, low byte of each word first, and points the
    /// request's words and word count at them.  An empty or odd-sized image, or one of more than
    /// 65536 words, is a command failure.  name is the source's name for a read failure.
    void loadSiiData(ec_ioctl_slave_sii_t *data, std::vector<uint16_t> &words, std::istream &in,
                     const std::string &name) const;
    /// Checks an image: more than 64 words, the checksum of words 0 to 6 in the low byte of word 7, and
    /// a category chain from word 64 that ends with the marker 0xffff inside the image.  A failure is a
    /// command failure that names --force.
    void checkSiiData(const ec_ioctl_slave_sii_t *data) const;
};
