/*
 * Reads each environment variable through a replaceable lookup, checks it and collects the results
 * in a copy of the caller's settings. The first unusable value ends the reading with a reason, and
 * the caller's object is assigned only after every check has passed.
 */
#include "ecatserver/ServerSettings.h"

#include <cstdlib>

#include "rpc/server_settings.hh"

namespace {

// Wraps getenv because its return type, char *, does not match the lookup's function pointer type.
const char *fromEnvironment(const char *name) { return std::getenv(name); }

}  // namespace

bool ecatServerSettingsFromEnvironment(EcatServerSettings &settings, std::string &why,
                                       const char *(*lookup)(const char *))
{
    if (!lookup)
        lookup = fromEnvironment;
    // Starting from the caller's values keeps the default of each unset variable, and parsing into
    // the copy keeps a late failure from leaving earlier values behind.
    EcatServerSettings s = settings;

    if (const char *address = lookup("ECATSERVER_ADDRESS")) {
        if (!rpc::isNumericAddress(address)) {
            why = std::string("ECATSERVER_ADDRESS must be a numeric IPv4 or IPv6 address, not '") + address + "'";
            return false;
        }
        s.address = address;
    }
    if (const char *port = lookup("ECATSERVER_PORT")) {
        if (!rpc::parseNumber(port, 1, 65535, s.port)) {
            why = std::string("ECATSERVER_PORT must be a port number from 1 to 65535, not '") + port + "'";
            return false;
        }
    }
    if (const char *period = lookup("ECATSERVER_DRIVER_PERIOD_NS")) {
        // Parsed as a plain integer first, then converted to the chrono type.
        long long ns = 0;
        if (!rpc::parseNumber(period, 1000LL, 1000000000LL, ns)) {
            why = std::string("ECATSERVER_DRIVER_PERIOD_NS must be a period from 1000 to 1000000000 ns, not '") +
                  period + "'";
            return false;
        }
        s.driverPeriod = std::chrono::nanoseconds(ns);
    }
    if (const char *key = lookup("ECATSERVER_PDO_SHARE_KEY")) {
        if (!rpc::parseNumber(key, 1, 0x7fffffff, s.pdoShareKey)) {
            why = std::string("ECATSERVER_PDO_SHARE_KEY must be a shared-memory key from 1 to 2147483647, not '") +
                  key + "'";
            return false;
        }
    }
    if (!rpc::frameLimitsFromEnvironment("ECATSERVER", s.limits, why, lookup))
        return false;
    settings = s;
    return true;
}
