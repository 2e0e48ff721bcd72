// Commands of the tool against a simulated bus built for the case, with standard output captured.
#pragma once

#include "ecatserver/Command.h"
#include "ecatserver/SimulatedMaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class CommandTest : public ::testing::Test {
protected:
    void TearDown() override { setMasterBackend(nullptr); }

    /// Makes the simulated master answer for the module from now on.
    std::shared_ptr<SimulatedMaster> install(SimModule module)
    {
        sim = std::make_shared<SimulatedMaster>(std::move(module));
        setMasterBackend(sim);
        return sim;
    }

    /// A master whose slaves carry these aliases (0: none), all in PREOP.
    static SimMaster masterWithAliases(const std::vector<uint16_t> &aliases)
    {
        SimMaster master;
        for (const uint16_t alias : aliases) {
            SimSlave slave;
            slave.info.alias = alias;
            slave.info.al_state = AlPreop;
            master.slaves.push_back(slave);
        }
        return master;
    }

    /// A slave configuration of the given alias and position, told apart by its product code.
    static SimConfig config(uint16_t alias, uint16_t position, uint32_t productCode = 0)
    {
        SimConfig c;
        c.alias = alias;
        c.position = position;
        c.productCode = productCode;
        return c;
    }

    /// A PDO with `entries` byte entries 0x6000:1, 0x6001:2 and so on.
    static SimPdo pdoOf(uint16_t index, unsigned entries)
    {
        SimPdo pdo;
        pdo.index = index;
        for (unsigned e = 0; e < entries; ++e)
            pdo.entries.push_back({static_cast<uint16_t>(0x6000 + e), static_cast<uint8_t>(e + 1), 8, ""});
        return pdo;
    }

    static SimModule moduleOf(std::vector<SimMaster> masters)
    {
        SimModule module;
        module.masters = std::move(masters);
        return module;
    }

    /// Sets register bytes of a slave of master 0.
    void setRegisters(uint16_t position, uint16_t address, const std::vector<uint8_t> &bytes)
    {
        sim->edit([&](SimModule &m) {
            std::copy(bytes.begin(), bytes.end(), m.masters[0].slaves[position].registers.begin() + address);
        });
    }

    /// Register bytes of a slave of master 0 as the simulated slave holds them now.
    std::vector<uint8_t> registers(uint16_t position, uint16_t address, std::size_t count) const
    {
        const SimModule module = sim->snapshot();
        const std::vector<uint8_t> &all = module.masters[0].slaves[position].registers;
        return std::vector<uint8_t>(all.begin() + address, all.begin() + address + count);
    }

    /// What fn writes to standard output.
    static std::string output(const std::function<void()> &fn) { return written(std::cout, fn); }

    /// What fn writes to a stream (std::cout, std::cerr).
    static std::string written(std::ostream &stream, const std::function<void()> &fn)
    {
        std::stringstream captured;
        std::streambuf *previous = stream.rdbuf(captured.rdbuf());
        try {
            fn();
        } catch (...) {
            stream.rdbuf(previous);
            throw;
        }
        stream.rdbuf(previous);
        return captured.str();
    }

    /// What fn writes to standard output before it throws an exception of type E, whose text goes to
    /// message ("" when fn returns).
    template <typename E = std::runtime_error>
    static std::string outputBefore(const std::function<void()> &fn, std::string &message)
    {
        message.clear();
        return output([&] {
            try {
                fn();
            } catch (const E &e) {
                message = e.what();
            }
        });
    }

    /// The message of the exception of type E that fn throws; "" when it throws none.
    template <typename E>
    static std::string failure(const std::function<void()> &fn)
    {
        try {
            fn();
        } catch (const E &e) {
            return e.what();
        }
        return "";
    }

    /// The requests of one kind the simulated master answered, oldest first.
    std::vector<SimLogEntry> answered(unsigned long request) const
    {
        std::vector<SimLogEntry> entries;
        for (const SimLogEntry &entry : sim->log()) {
            if (entry.kind == SimLogEntry::Request && entry.request == request && entry.error == 0)
                entries.push_back(entry);
        }
        return entries;
    }

    std::shared_ptr<SimulatedMaster> sim;
};
