// Where the donation endpoint is and how its replies are proved: the endpoint's address, the shared secret
// and an optional CA bundle. None of them is built into the game.
//
// Read from, per value (the first that is set wins):
//   1. the environment: TALOMIR_DONATION_URL, TALOMIR_DONATION_SECRET, TALOMIR_DONATION_CA
//   2. donation.json in the configuration folder (the folder of the preferences file), an object with the
//      string members "url", "secret" and "caFile"
// A donation.json that other users can read is still used, with a warning that says so. An unreadable or
// broken file is ignored with a warning, and so is one that is not a regular file (a FIFO, a link to a
// device) or is larger than 64 KiB: it is not read at all.
//
// The address: only https is accepted, with a host name, an IPv4 address or a bracketed IPv6 address
// and a port from 1 to 65535; its scheme, host and port are kept and the endpoint's path
// "/games/talomir/talomir.php" is put after them (any path, query or user name given is not used: an
// address with a user name or password is refused, since it would put a credential into the logs).
//
// The secret is never written anywhere: not to the log, not into an error text, not into any file.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct DonationSettings {
    // The endpoint, "https://host[:port]/games/talomir/talomir.php"; empty when none is usable.
    std::string endpoint;
    std::string secret;
    std::string caFile;
    // Why `endpoint` is empty (for the log), or empty.
    std::string problem;

    bool HasEndpoint() const { return !endpoint.empty(); }

    // From the environment and the file, as above; writes the warnings of the file.
    static DonationSettings Load();
    // The file Load reads.
    static std::filesystem::path FilePath();
    // The endpoint built from an address as given by the user; empty with `problem` set when refused.
    static std::string EndpointFrom(std::string_view address, std::string& problem);
};
