/*
 * Checks the port map against made-up folders that stand in for the system's terminal class folder
 * and the configuration folder, so no real port is needed. One test follows numbering from folders
 * to list and paths, one feeds in unusable configuration lines, and one hands a ready map to the
 * component and selects ports by list position.
 */
#include "serial/device_map.h"

#include <gtest/gtest.h>

#include "platform/rtl/exception.h"
#include "serial/ser_comm.h"
#include "serial/test_folder.h"

namespace ser {
namespace {

// ttyS10 gives COM11 and the configured lines take 1 and 3, so ttyACM0 becomes COM12, after the
// highest number used and not in the gap at 2.
TEST(DeviceMapTest, UartsConfigurationAndAdaptersGetNumbers) {
  TestFolder sys;
  sys.Put("ttyS0/type", "4\n");
  sys.Put("ttyS1/type", "0\n");  // no hardware behind it
  sys.Put("ttyS10/type", "4\n");
  sys.Put("ttyUSB0/dev", "188:0");
  sys.Put("ttyACM0/dev", "166:0");
  sys.Put("tty0/dev", "4:0");
  TestFolder config;
  config.Put("com_ports.conf",
             "# the drawer hangs on the USB adapter\n"
             "COM3 = /dev/ttyUSB0\n"
             "\n"
             "COM1=/dev/custom  # replaces ttyS0\n");

  const ComDeviceMap map = ComDeviceMap::FromSystem(config.Path(), sys.Path());
  TSerDeviceList list;
  EnumerateComPorts(map, list);
  EXPECT_EQ(list, (TSerDeviceList{{"COM1", 1}, {"COM3", 3}, {"COM11", 11}, {"COM12", 12}}));
  EXPECT_EQ(map.PathOf(1), "/dev/custom");
  EXPECT_EQ(map.PathOf(3), "/dev/ttyUSB0");
  EXPECT_EQ(map.PathOf(11), "/dev/ttyS10");
  EXPECT_EQ(map.PathOf(12), "/dev/ttyACM0");
  EXPECT_EQ(map.PathOf(2), "/dev/ttyS1");  // unnamed numbers keep the plain rule
}

TEST(DeviceMapTest, ALineThatIsNoPortIsAConversionError) {
  TestFolder config;
  for (const char* line : {"COMx=/dev/a", "/dev/ttyS0", "COM0=/dev/a", "LPT1=/dev/lp0"}) {
    config.Put("com_ports.conf", line);
    EXPECT_THROW(ComDeviceMap::FromSystem(config.Path(), config.Path()), plat::EConvertError)
        << line;
  }
}

TEST(DeviceMapTest, ComponentListsPortsInOrderAndSelectsByIndex) {
  TSerComm comm;
  // Out of order and with 3 twice, to show that the list is sorted and names COM3 once.
  comm.SetDeviceMap(ComDeviceMap({{3, "/dev/a"}, {1, "/dev/b"}, {10, "/dev/c"}, {3, "/dev/d"}}));
  TSerDeviceList list;
  comm.GetDevices(list);
  EXPECT_EQ(list, (TSerDeviceList{{"COM1", 1}, {"COM3", 3}, {"COM10", 10}}));
  EXPECT_EQ(comm.CurrentDeviceIndex(), 0);
  comm.SelectDevice(2);
  EXPECT_EQ(comm.ComPortNo(), 10);
  EXPECT_EQ(comm.CurrentDeviceIndex(), 2);
  // Index 3 is one past the three entries, so the selection stays at port 10.
  comm.SelectDevice(3);
  EXPECT_EQ(comm.ComPortNo(), 10);
}

}  // namespace
}  // namespace ser
