// How the information methods of the handler answer from a listing command of the tool: a fresh
// command with the common set-up (the request's master selection in place of all masters, where the
// method takes one), run under the lock of its result table, and the table converted into the answer
// before the lock is released, so two calls never mix their tables.
//
// An answer is built in place, in the record the caller hands over: the dispatcher hands a fresh
// default record, a part of its result record, so even the answers of several megabytes are built
// once and never copied on the worker's stack.
#pragma once

#include "ecatserver/CommandConfig.h"
#include "ecatserver/CommandDomains.h"
#include "ecatserver/CommandPdos.h"
#include "ecatserver/CommandSdos.h"
#include "ecatserver/CommandSlaves.h"
#include "ecatserver/RecordSlots.h"
#include "ecatserver/ServiceCommand.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <string>

namespace info_listing {

using ecat_service::ResultTable;

// What the information methods use of a listing command: its table, the table's entries and count,
// and the line printed when the run listed nothing.
template <class Command>
struct Listing;

template <>
struct Listing<CommandSlaves> {
    static constexpr ResultTable table = ResultTable::Slaves;
    static constexpr const char *none = "no slave";
    static const ec_ioctl_slave_t *entries(const CommandSlaves &c) { return c.return_info(); }
    static int count(const CommandSlaves &c) { return c.get_num_slave(); }
};

template <>
struct Listing<CommandConfig> {
    static constexpr ResultTable table = ResultTable::Config;
    static constexpr const char *none = "no config";
    static const myconfig_info *entries(const CommandConfig &c) { return c.return_config_info(); }
    static int count(const CommandConfig &c) { return c.get_num_config(); }
};

template <>
struct Listing<CommandDomains> {
    static constexpr ResultTable table = ResultTable::Domains;
    static constexpr const char *none = "no doamin";
    static const mydomain_info *entries(const CommandDomains &c) { return c.return_domain_info(); }
    static int count(const CommandDomains &c) { return c.get_num_domains(); }
};

template <>
struct Listing<CommandPdos> {
    static constexpr ResultTable table = ResultTable::Pdos;
    static constexpr const char *none = "no pdo";
    static const mypdo_info *entries(const CommandPdos &c) { return c.return_pdoinfo(); }
    static int count(const CommandPdos &c) { return c.get_num_pdo(); }
};

template <>
struct Listing<CommandSdos> {
    static constexpr ResultTable table = ResultTable::Sdos;
    static constexpr const char *none = "no sdo";
    static const mysdo_info *entries(const CommandSdos &c) { return c.return_sdoinfo(); }
    static int count(const CommandSdos &c) { return c.get_num_sdo(); }
};

// One line on standard output, written whole.
inline void printLine(const std::string &text) { std::cout << text + "\n" << std::flush; }

// Runs the listing with the master selection `masters` (all masters when null) and calls
// use(entries, count) with the table while its lock is held; entries is null when nothing was listed.
template <class Command, class Use>
void runListing(const std::string *masters, Use use)
{
    Command command;
    ecat_service::commonSetup(command, {masters});
    std::lock_guard<std::mutex> guard(ecat_service::resultLock(Listing<Command>::table));
    command.execute(ecat_service::commandArgs);
    use(Listing<Command>::entries(command), Listing<Command>::count(command));
}

// An _each method: entry k of every master's listing into slot k of `answer`, as far as the slots go,
// and the count into `num` of slot 0 (for records that have one). Nothing listed: the method's line,
// and the answer stays default.
template <class Command, class All, class Convert>
void answerEach(All &answer, Convert convert, int32_t record_slots::SlotsOf<All>::Slot::*num = nullptr)
{
    using record_slots::slot;
    runListing<Command>(nullptr, [&](const auto *entries, int count) {
        if (entries == nullptr) {
            printLine(Listing<Command>::none);
            return;
        }
        if (num != nullptr)
            slot(answer, 0).*num = count;
        for (int k = 0; k < std::min(count, record_slots::slotCount<All>); ++k)
            convert(entries[k], slot(answer, k));
    });
}

// An _a method: the entry at `position` of the listing of the masters `masterindex` (positions run on
// across masters), with the count in `num` (for records that have one). No entry there, a negative
// position included: the answer stays default, without a line.
template <class Command, class One, class Convert>
void answerOne(One &answer, const std::string &masterindex, int8_t position, Convert convert,
               int32_t One::*num = nullptr)
{
    runListing<Command>(&masterindex, [&](const auto *entries, int count) {
        if (entries == nullptr) {
            printLine(Listing<Command>::none);
            return;
        }
        if (position < 0 || position >= count)
            return;
        convert(entries[position], answer);
        if (num != nullptr)
            answer.*num = count;
    });
}

}  // namespace info_listing
