#include "platform/tls/tls_identity.h"

#include "platform/files.h"
#include "platform/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace platform {
namespace {

mode_t modeOf(const std::filesystem::path& file)
{
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(TlsIdentity, IsMadeOnceOwnerOnlyAndKeepsItsFingerprint)
{
    TempFolder home("tls-identity");
    auto first = TlsIdentity::loadOrCreate(home.path());
    ASSERT_TRUE(first) << describe(first.error());
    EXPECT_TRUE(isFingerprint(first->fingerprint())) << first->fingerprint();
    EXPECT_EQ(modeOf(home.path() / TlsIdentity::kKeyFileName), 0600u);
    EXPECT_EQ(modeOf(home.path() / TlsIdentity::kCertificateFileName), 0600u);

    auto again = TlsIdentity::loadOrCreate(home.path());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fingerprint(), first->fingerprint());
    EXPECT_EQ(again->keyPem(), first->keyPem());

    TempFolder other("tls-identity");
    auto stranger = TlsIdentity::loadOrCreate(other.path());
    ASSERT_TRUE(stranger);
    EXPECT_NE(stranger->fingerprint(), first->fingerprint());
}

TEST(TlsIdentity, DamagedOrHalfMissingFilesAreErrorsNotReplaced)
{
    TempFolder home("tls-identity");
    ASSERT_TRUE(TlsIdentity::loadOrCreate(home.path()));
    auto keyFile = home.path() / TlsIdentity::kKeyFileName;
    auto certificateFile = home.path() / TlsIdentity::kCertificateFileName;
    auto certificate = readWholeFile(certificateFile);
    ASSERT_TRUE(certificate);

    ASSERT_TRUE(writeFileAtomically(keyFile, "-----BEGIN PRIVATE KEY-----\ngarbage\n"));
    auto damaged = TlsIdentity::loadOrCreate(home.path());
    ASSERT_FALSE(damaged);
    EXPECT_EQ(readWholeFile(certificateFile).value(), *certificate) << "the certificate was replaced";

    std::filesystem::remove(keyFile);
    auto halfMissing = TlsIdentity::loadOrCreate(home.path());
    ASSERT_FALSE(halfMissing);
    EXPECT_NE(halfMissing.error().context.find(keyFile.string()), std::string::npos) << halfMissing.error().context;
    EXPECT_FALSE(std::filesystem::exists(keyFile));
}

TEST(TlsIdentity, KeyOfAnotherIdentityDoesNotPass)
{
    TempFolder a("tls-identity");
    TempFolder b("tls-identity");
    ASSERT_TRUE(TlsIdentity::loadOrCreate(a.path()));
    ASSERT_TRUE(TlsIdentity::loadOrCreate(b.path()));
    std::filesystem::copy_file(b.path() / TlsIdentity::kKeyFileName, a.path() / TlsIdentity::kKeyFileName,
        std::filesystem::copy_options::overwrite_existing);
    EXPECT_FALSE(TlsIdentity::loadOrCreate(a.path()));
}

TEST(TlsFingerprint, FormAndCurlPin)
{
    // SHA-256 of "abc", a published test vector.
    std::string fingerprint = fingerprintOfPublicKey("abc");
    EXPECT_EQ(fingerprint,
        "BA:78:16:BF:8F:01:CF:EA:41:41:40:DE:5D:AE:22:23:B0:03:61:A3:96:17:7A:9C:B4:10:FF:61:F2:00:15:AD");
    EXPECT_EQ(curlPinOfFingerprint(fingerprint), "sha256//ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    std::string lower = fingerprint;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(curlPinOfFingerprint(lower), curlPinOfFingerprint(fingerprint));
    EXPECT_EQ(curlPinOfFingerprint(fingerprint.substr(3)), "");
    EXPECT_FALSE(isFingerprint(fingerprint.substr(0, 94) + "G"));
    EXPECT_FALSE(isFingerprint(std::string(95, ':')));
}

} // namespace
} // namespace platform
