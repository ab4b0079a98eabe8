/*
 * The first call of get() builds everything by running openssl in a fresh folder, and later calls
 * share the same files. A failing step throws out of get(), and the next call then starts again.
 * The paths handed out hold only until static destruction removes the folder.
 */
#pragma once
// A certificate authority and one server certificate made at test time with the
// openssl tool, in a temporary folder that goes away when the test binary ends.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace plumquill::testing {

class TestCertificates {
 public:
  // The server certificate covers these DNS names, and 127.0.0.1.
  static const TestCertificates& get() {
    static const TestCertificates certificates(
        {"script.google.com", "script.googleusercontent.com", "localhost", "other.test"});
    return certificates;
  }

  std::string ca_file() const { return (dir_ / "ca.pem").string(); }
  std::string cert_file() const { return (dir_ / "server.pem").string(); }
  std::string key_file() const { return (dir_ / "server.key").string(); }

  ~TestCertificates() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  explicit TestCertificates(const std::vector<std::string>& names) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pq-tls-XXXXXX").string();
    // mkdtemp writes the final name into `pattern` itself and creates the folder for its owner
    // alone.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    std::string san = "subjectAltName=IP:127.0.0.1";
    for (const auto& name : names) san += ",DNS:" + name;
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(dir_ / "server.ext") << san << "\nbasicConstraints=CA:FALSE\n"
                                       << "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
    make_authority("ca", "PlumQuill Test CA");
    // Needs the authority's key and certificate as well as server.ext, so it runs last.
    make_server("ca", "server");
  }

  void run(const std::string& command) const {
    // Each system() call starts a new shell, so the folder change must be part of every command.
    const std::string line = "cd '" + dir_.string() + "' && " + command + " >/dev/null 2>&1";
    if (std::system(line.c_str()) != 0) throw std::runtime_error("openssl failed: " + command);
  }

  void make_authority(const std::string& name, const std::string& subject) const {
    // -nodes leaves the key unencrypted; otherwise openssl would ask for a passphrase.
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -keyout " + name +
        ".key -out " + name + ".pem -subj '/CN=" + subject +
        "' -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
  }

  void make_server(const std::string& authority, const std::string& name) const {
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout " + name + ".key -out " + name +
        ".csr -subj /CN=script.google.com");
    // The extensions are added here, at signing, from server.ext; the request carries none.
    run("openssl x509 -req -days 2 -in " + name + ".csr -CA " + authority + ".pem -CAkey " + authority +
        ".key -CAcreateserial -out " + name + ".pem -extfile server.ext");
  }

  std::filesystem::path dir_;
};

}  // namespace plumquill::testing
