// Reading the settings our servers take from the environment.

#ifndef RPC_SERVER_SETTINGS_HH
#define RPC_SERVER_SETTINGS_HH

namespace rpc {

// A numeric IPv4 or IPv6 address (the servers listen on what they are told, and resolve no names).
bool isNumericAddress(const char* text);

// A whole decimal number within [low, high], nothing before or after it.
bool parseNumber(const char* text, long long low, long long high, long long& out);
bool parseNumber(const char* text, long low, long high, int& out);

}  // namespace rpc

#endif
