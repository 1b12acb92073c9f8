#include "platform/disks.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace disks_test {

// A path's disk is that of the longest mount point above it, the last
// mounted there when several are, read from the table's escaped text.
TEST(Disks, APathIsOnTheDiskOfTheLongestMountAboveIt)
{
  const std::string table =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "30 22 0:52 / /mnt/far rw - fuse.farfs farfs rw\n"
      "31 22 0:53 / /mnt/far\\040share rw - cifs //server/share rw\n"
      "32 30 0:60 / /mnt/far/inner rw - nfs server:/inner rw\n"
      "33 30 0:61 / /mnt/far/inner rw - nfs server:/again rw\n"
      "a line that does not hold together\n"
      "34 22 nodevice / /broken rw - ext4 /dev/sdb rw\n";
  struct Case
  {
    const char* path;
    const char* disk;
  };
  const Case cases[] = {
      {"/home/user/picture.png", "8:1"},
      {"/mnt/far", "0:52"},
      {"/mnt/far/trees/t00.kovr", "0:52"},
      {"/mnt/farther/file", "8:1"},
      {"/mnt/far share/file", "0:53"},
      {"/mnt/far/inner/file", "0:61"},
      {"/broken/file", "8:1"},
      {"relative/file", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kvfs::diskInMountTable(table, c.path), c.disk) << c.path;
}

// In a chroot whose folder is no mount point the table holds no mount at
// "/": a path under no mount it shows is on the root's disk; the table's
// own mounts keep theirs, and a table with a mount at "/" keeps that.
TEST(Disks, ATableWithoutTheRootHasTheRootsDiskHoldTheRest)
{
  const std::string chroot =
      "90 47 0:40 / /proc rw - proc proc rw\n"
      "96 47 0:70 / /tmp/far rw - fuse.farfs farfs rw\n";
  EXPECT_EQ(kvfs::diskInMountTable(chroot, "/root/tree.kovr", "8:1"), "8:1");
  EXPECT_EQ(kvfs::diskInMountTable(chroot, "/tmp/far/tree.kovr", "8:1"), "0:70");
  EXPECT_EQ(kvfs::diskInMountTable(chroot, "/proc/sys", "8:1"), "0:40");
  EXPECT_EQ(kvfs::diskInMountTable(chroot, "/root/tree.kovr"), "");
  EXPECT_EQ(kvfs::diskInMountTable("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n", "/root", "8:1"), "8:2");
}

// A device number names its disk as the table does: a file of the mount
// of /proc is on the disk of the device stat gives /proc.
TEST(Disks, ADeviceNamesItsDiskAsTheTableDoes)
{
  EXPECT_EQ(kvfs::diskOfDevice(makedev(8, 1)), "8:1");
  EXPECT_EQ(kvfs::diskOfDevice(makedev(259, 1048575)), "259:1048575");
  struct stat st;
  ASSERT_EQ(::stat("/proc", &st), 0);
  EXPECT_EQ(kvfs::diskOfPath("/proc/self/status"), kvfs::diskOfDevice(st.st_dev));
}

}  // namespace disks_test
