// What the commands that deal with the IDNs of SoE drives share.  A command mixes it in beside Command.
#pragma once

class SoeCommand {
protected:
    SoeCommand() = default;
    ~SoeCommand() = default;
};
