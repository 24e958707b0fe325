// Do all inputs of a camera share a file, and no two cameras?
#include "run/CameraMemory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "FolderFixture.h"

namespace Scan {
namespace {

namespace fs = std::filesystem;

class CameraMemoryTest : public Kit::FolderFixture {
protected:
    void SetUp() override {
        for (const char* name : {"a/gate/1.mp4", "a/gate/2.mp4", "b/gate/1.mp4", "a/yard/1.mp4",
                                 "a/gate/2026/03/01/07-59-00.mp4", "a/gate/2026/03/02/07-59-00.mp4"}) {
            fs::create_directories(fs::path(In(name)).parent_path());
            Write(name, "");
        }
    }

    std::string Of(const std::string& name) const { return CameraMemory("kept", In(name)); }
};

TEST_F(CameraMemoryTest, IsAFileOfTheFolderNamedAfterTheCamera) {
    const fs::path path = Of("a/gate/1.mp4");
    EXPECT_EQ(path.parent_path(), "kept");
    EXPECT_EQ(path.extension(), ".memory");
    EXPECT_EQ(path.filename().string().rfind("gate-", 0), 0u) << path;
}

TEST_F(CameraMemoryTest, IsTheSameForAllInputsOfACamera) {
    EXPECT_EQ(Of("a/gate/1.mp4"), Of("a/gate/2.mp4"));
    EXPECT_EQ(Of("a/gate/1.mp4"), Of("b/../a/gate/1.mp4")) << "however it is reached";
    EXPECT_EQ(Of("a/gate/2026/03/01/07-59-00.mp4"), Of("a/gate/1.mp4")) << "whatever the day";
    EXPECT_EQ(Of("a/gate/2026/03/02/07-59-00.mp4"), Of("a/gate/1.mp4"));
    const fs::path before = fs::current_path();
    const std::string whole = Of("a/gate/1.mp4");
    fs::current_path(In("a"));
    EXPECT_EQ(CameraMemory("kept", "gate/2.mp4"), whole);
    fs::current_path(In("a/gate"));
    EXPECT_EQ(CameraMemory("kept", "2.mp4"), whole) << "from within its folder";
    fs::current_path(before);
}

TEST_F(CameraMemoryTest, IsAnotherForEveryCamera) {
    const std::set<std::string> files = {Of("a/gate/1.mp4"),
                                         Of("b/gate/1.mp4"),
                                         Of("a/yard/1.mp4"),
                                         CameraMemory("kept", "-"),
                                         CameraMemory("kept", "rtsp://host/gate"),
                                         CameraMemory("kept", "rtsp://host/yard")};
    EXPECT_EQ(files.size(), 6u);
}

TEST_F(CameraMemoryTest, TellsNoPassword) {
    const std::string file = CameraMemory("kept", "rtsp://user:secret@host/gate");
    EXPECT_EQ(file.find("secret"), std::string::npos) << file;
    EXPECT_EQ(file, CameraMemory("kept", "rtsp://user:changed@host/gate")) << "a camera stays itself";
}

}  // namespace
}  // namespace Scan
