// Two local users and a shared web folder (group-writable, without the sticky bit): links the
// attacker plants at the victim's output path and in the upload list are refused, the victim's
// own links are followed, on the real platform against the FTP test server on loopback.
#include "CurlInternet.h"
#include "ExportJob.h"
#include "ExportRoutine.h"
#include "FtpTestServer.h"
#include "ImageFixtures.h"
#include "LocalUsers.h"
#include "MemoryTextControl.h"
#include "PosixClock.h"
#include "PosixFileAccess.h"
#include "PosixThreadPriorityControl.h"
#include "TempFolder.h"
#include "WholeFiles.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The whole log before the first capture, and its last line again after an update. RunOneUpdate
// tells the two moments apart by that, so the text must match the routine's, line end included.
const std::string Waiting = "Waiting for update of screen capture file...\r\n";

// One update of the routine in this process; its status log.
std::string RunOneUpdate(ExportJob& job, std::vector<std::string> uploadList) {
    // The job points at this local log, so the worker must be joined before the function returns,
    // and job.statusLog is not to be used afterwards.
    MemoryTextControl statusLog;
    job.statusLog = &statusLog;
    job.uploadList = std::move(uploadList);
    job.routineState = RoutineStarting;
    // The routine keeps waiting for updates until it is asked to stop, so it gets a thread of its
    // own. Its platform objects live on that thread's stack, for as long as the routine runs.
    std::thread worker([&job] {
        PosixClock clock;
        PosixFileAccess files;
        PosixThreadPriorityControl threads;
        CurlInternet internet(CurlTimeouts{std::chrono::seconds(5), std::chrono::seconds(10)});
        ExportRoutine(&job, {clock, files, threads, internet, nullptr});
    });
    // Holds the bitmap back until the routine has logged that it waits for one.
    statusLog.WaitUntil([&](const std::string& text) { return text == Waiting; });
    WriteBitmap(job.captureFile, {16, 16, 32, [](int x, int) { return x < 8 ? 0xFF0000 : 0xFF; }});
    // An update is over when its heading is in the log and the log ends with the waiting line
    // again. The heading alone could be seen while files are still being stored; the ending alone
    // is true before the update. The size check comes before compare because the subtraction would
    // wrap round for a shorter log.
    statusLog.WaitUntil([&](const std::string& text) {
        return text.find("----- Update") != std::string::npos && text.size() > Waiting.size() &&
               text.compare(text.size() - Waiting.size(), Waiting.size(), Waiting) == 0;
    });
    job.routineState = RoutineStopRequested;
    worker.join();
    // Read after the join, so that what the routine logs while stopping is included.
    return statusLog.GetText();
}

// Changes the owner of a link itself, not of its target. A failed assertion leaves only this
// helper; the calling test goes on.
void Own(const fs::path& path, uid_t uid, gid_t gid, fs::perms permissions) {
    ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
    // fs::permissions follows links, so for a link it would change the mode of the target instead.
    if (!fs::is_symlink(fs::symlink_status(path))) {
        fs::permissions(path, permissions);
    }
}

// A single update meets five links. Refused are screen.gif, key.txt and shared-notes.txt, all
// lying in the shared folder; followed are movie.gif and notes.txt, which lie in the victim's own
// folder. The set-up needs root, the update runs as the victim, and the checks read what it left
// behind.
TEST(ForeignLink, PlantedLinksAreRefusedAndTheUsersOwnLinksFollowed) {
    LocalUsers users;
    if (!users.Created()) {
        GTEST_SKIP() << "needs root to create two local users";
    }
    const LocalUsers::User& victim = users.Victim();
    const LocalUsers::User& attacker = users.Attacker();
    FtpTestServer server;
    ASSERT_TRUE(server.Started()) << "the FTP test server did not start";
    TempFolder folder;
    fs::permissions(folder.path, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    const fs::path home = folder.path / "home";
    const fs::path www = folder.path / "www";
    const fs::path links = home / "links";
    fs::create_directories(links);
    fs::create_directories(www);
    const std::string authorizedKeys = (home / "authorized_keys").string();
    const std::string privateKey = (home / "id_key").string();
    const std::string notes = (home / "notes.txt").string();
    WriteWholeFile(authorizedKeys, "ssh-ed25519 AAAA victim\n");
    WriteWholeFile(privateKey, "PRIVATE KEY\n");
    WriteWholeFile(notes, "the victim's own notes\n");
    // The attacker's links in the shared folder, and one of the victim's own there, which the
    // attacker could swap for another as easily.
    fs::create_symlink(authorizedKeys, www / "screen.gif");
    fs::create_symlink(privateKey, www / "key.txt");
    fs::create_symlink(notes, www / "shared-notes.txt");
    // The victim's own links in the victim's own folder, one of them into the shared folder.
    fs::create_symlink(www / "movie.gif", links / "movie.gif");
    fs::create_symlink(notes, links / "notes.txt");
    // Links get only the new owner here, while the folders and plain files also become private to
    // the victim. That shared-notes.txt belongs to the victim does not save it from refusal below.
    for (const fs::path& path :
         {home, links, fs::path(authorizedKeys), fs::path(privateKey), fs::path(notes),
          www / "shared-notes.txt", links / "movie.gif", links / "notes.txt"}) {
        Own(path, victim.uid, victim.gid, fs::perms::owner_all);
    }
    // Mode 02775. Without the sticky bit a member of the group may remove or replace any entry,
    // whoever owns it, which is why a link's present owner proves little in this folder.
    Own(www, victim.uid, users.SharedGroup(),
        fs::perms::owner_all | fs::perms::group_all | fs::perms::set_gid | fs::perms::others_read |
            fs::perms::others_exec);
    Own(www / "screen.gif", attacker.uid, attacker.gid, fs::perms::all);
    Own(www / "key.txt", attacker.uid, attacker.gid, fs::perms::all);
    fs::permissions(server.Root(), fs::perms::all);

    const std::string logFile = (home / "log.txt").string();
    const auto runUpdate = [&] {
        setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
        ExportJob job;
        job.captureFile = (home / "capture.bmp").string();
        job.imageFile = (www / "screen.gif").string();
        // A link to www/movie.gif, which does not exist yet: the update has to create the file
        // through the link.
        job.animationFile = (links / "movie.gif").string();
        job.remoteLocation = server.Address();
        job.ftpLogin = "writer";
        job.ftpPassword = "secret";
        job.passiveMode = 1;
        job.rate = 1;
        job.span = 60;
        job.frameDelay = 300;
        // The log is handed over through a file in the victim's home, where the checks after RunAs
        // can read it.
        WriteWholeFile(logFile, RunOneUpdate(job, {(www / "key.txt").string(),
                                                   (www / "shared-notes.txt").string(),
                                                   (links / "notes.txt").string()}));
        return 0;
    };
    ASSERT_EQ(users.RunAs(victim, runUpdate), 0);

    const std::string log = ReadWholeFile(logFile);
    const auto said = [&](const std::string& line) { return log.find(line) != std::string::npos; };
    const std::string image = (www / "screen.gif").string();
    EXPECT_TRUE(said("Creating GIF failed: An error occured while exporting " + image + ": " +
                     image + " is a link that belongs to another user.\r\n"))
        << log;
    for (const char* name : {"key.txt", "shared-notes.txt"}) {
        const std::string link = (www / name).string();
        EXPECT_TRUE(said("ZIDUREZ: Failed to store " + std::string(name) + ": " + link +
                         " is a link that belongs to another user.\r\n"))
            << log;
        // The message alone would not show that nothing was sent, so the server's folder is
        // checked too.
        EXPECT_FALSE(fs::exists(server.Root() / name)) << name;
    }
    EXPECT_TRUE(said((links / "movie.gif").string() + " (animation) created.\r\n")) << log;
    EXPECT_TRUE(said("ZIDUREZ: " + (links / "notes.txt").string() + " stored.\r\n")) << log;
    // The server holds the text of the link's target under the link's own name.
    EXPECT_EQ(ReadWholeFile((server.Root() / "notes.txt").string()), "the victim's own notes\n");
    EXPECT_EQ(ReadWholeFile((server.Root() / "movie.gif").string()),
              ReadWholeFile((www / "movie.gif").string()));
    EXPECT_FALSE(fs::exists(server.Root() / "screen.gif"));
    // Writing the GIF through the planted link would have overwritten this file.
    EXPECT_EQ(ReadWholeFile(authorizedKeys), "ssh-ed25519 AAAA victim\n");
    EXPECT_EQ(ReadWholeFile(privateKey), "PRIVATE KEY\n");
    // The refused link is left in place, not replaced by a picture.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(image)));
}

} // namespace
