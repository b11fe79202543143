// Packed setups of every shape, each read back three ways: by python3-pefile against the
// loader's rules, by osslsigncode (signed with a throwaway certificate, then verified),
// and by the signed setup program itself under Wine, which finds its resources, installs
// every file byte for byte, and whose uninstaller removes them again.
#include <gtest/gtest.h>

#include <memory>

#include "faults_support.h"
#include "native_process.h"
#include "payload_ceiling.h"

namespace {

const char kAppName[] = "Paquet_Essai";
const char kDisplayName[] = "Paquet d'essai";

struct Shape {
    const char* name;  // also setup_files.py's KIND
    uint64_t payload;  // total bytes, for the "largest" shape
    const char* lines;  // the project's File and Folder lines
};

std::string Script(const char* name) { return std::string(PACKER_TESTS_DIR) + "/" + name; }

// Runs a native program and expects exit code 0; its output.
std::string RunOrFail(const std::vector<std::string>& arguments, DWORD timeoutMs = 600000) {
    std::string output;
    int code = RunNativeProgram(arguments, &output, timeoutMs);
    EXPECT_EQ(0, code) << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "") << "\n" << output;
    return output;
}

class PackedSetups : public ::testing::TestWithParam<Shape> {
protected:
    // A throwaway code-signing certificate, as a publisher would make one for trying.
    void MakeCertificate() {
        RunOrFail({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=Editeur d'essai", "-keyout", NativePath(folder / "key.pem"), "-out",
                   NativePath(folder / "cert.pem")});
    }

    TempFolder folder, target;
};

TEST_P(PackedSetups, ReadBackByPefileOsslsigncodeAndTheSetupItself) {
    const Shape& shape = GetParam();
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    const std::string source = folder / "source", setup = folder / "setup.exe", signedSetup = folder / "signe.exe";
    EXPECT_EQ("made\n", RunOrFail({"python3", Script("setup_files.py"), "make", shape.name, NativePath(source),
                                   std::to_string(shape.payload)}));
    ASSERT_TRUE(WriteWholeFile(folder / "projet.txt",
                               std::string("AppName = ") + kAppName + "\nDisplayName = " + kDisplayName +
                                   "\nBaseFolder = " + target.Path() + "\nSubFolder = Appli\nGroupName = Essai\n"
                                   "FolderEditable = yes\nNoShortcuts = yes\nGroupEditable = yes\n"
                                   "ShowMenuChoices = yes\nSpareOption = no\nClosingString = Fin\n"
                                   "Version = 3.1\nPublisher = Essais SA\n" + shape.lines));
    std::string packed = RunOrFail({NativePath(BuiltProgram("packer")), NativePath(folder / "projet.txt"),
                                    NativePath(setup)});
    ASSERT_NE(std::string::npos, packed.find("output")) << packed;

    // The loader's rules, read by an independent PE reader.
    EXPECT_EQ("ok\n", RunOrFail({"/usr/bin/python3", Script("check_packed_setup.py"), NativePath(setup)}));

    // Signed after packing, as the README shows; the signature verifies and the certificate
    // sits at the end of an image that still follows the rules.
    MakeCertificate();
    RunOrFail({"osslsigncode", "sign", "-certs", NativePath(folder / "cert.pem"), "-key",
               NativePath(folder / "key.pem"), "-n", kDisplayName, "-h", "sha256", "-in", NativePath(setup),
               "-out", NativePath(signedSetup)});
    std::string verified = RunOrFail({"osslsigncode", "verify", "-CAfile", NativePath(folder / "cert.pem"),
                                      "-in", NativePath(signedSetup)});
    EXPECT_NE(std::string::npos, verified.find("Signature verification: ok")) << verified;
    EXPECT_EQ("ok\n", RunOrFail({"/usr/bin/python3", Script("check_packed_setup.py"), NativePath(signedSetup)}));
    DeleteFileA(setup.c_str());

    // The signed setup finds its own description and payload and installs every byte.
    const std::string installDir = target / "Appli";
    {
        SetupProcess process(signedSetup);
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach(std::string("Installation : ") + kAppName, process.Id()));
        ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
        ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));
    }
    std::string same = RunOrFail({"python3", Script("setup_files.py"), "same", NativePath(source), NativePath(installDir)});
    EXPECT_EQ(0u, same.find("same ")) << same;

    UninstallRun removal = RunUninstaller(installDir + "\\uninst.exe");
    EXPECT_EQ(ExpectedBoxes(kDisplayName), removal.boxes);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(installDir); }, 120000));
    EXPECT_FALSE(UninstallKeyExists(kAppName));
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
    RemoveUninstallKey(kAppName);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PackedSetups,
    ::testing::Values(Shape{"zero", 0, "File = source/programme.exe\nFile = source/vide.txt\n"
                                       "File = source/aussi vide.ini\nFolder = source/doc | doc\n"},
                      Shape{"one", 0, "File = source/programme.exe\n"},
                      Shape{"many", 0, "File = source/programme.exe\nFolder = source/donnees | donnees\n"},
                      Shape{"largest", kPayloadCeiling, "File = source/programme.exe\nFile = source/gros.bin\n"}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
