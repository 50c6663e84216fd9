// The component on real pseudo-terminal pairs: the test holds the master
// side and the component opens the slave as COM2.
#include "serial/ser_comm.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/dialogs/headless_dialogs.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "serial/test_folder.h"

namespace ser {
namespace {

using namespace std::chrono_literals;

constexpr auto kWaitLimit = 5s;

// The count includes "." and "..", and for the descriptor folder also the descriptor opendir
// itself holds, so only differences between two counts mean anything. A folder that can't be
// opened counts as 0.
size_t EntriesIn(const char* folder) {
  size_t count = 0;
  if (DIR* dir = ::opendir(folder)) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

size_t ThreadCount() { return EntriesIn("/proc/self/task"); }

// A joined thread's entry may outlive the join by a moment: the kernel
// wakes the joiner before it has finished tearing the thread down.
bool ThreadCountSettlesTo(size_t expected) {
  // The steady clock keeps the limit at 5 s even when the system time is changed meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (ThreadCount() != expected) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The thread count once threads of earlier tests are fully gone.
size_t SettledThreadCount() {
  size_t count = ThreadCount();
  // Ends only after a run of equal readings 1 ms apart; a different reading becomes the new count
  // and starts the run again.
  for (int steady = 0; steady < 10; ++steady) {
    std::this_thread::sleep_for(1ms);
    if (ThreadCount() != count) {
      count = ThreadCount();
      steady = 0;
    }
  }
  return count;
}
size_t DescriptorCount() { return EntriesIn("/proc/self/fd"); }

// Waits, within kWaitLimit, until `done` holds under the recorder's lock.
class Recorder {
 public:
  // Makes the change under the lock but notifies after releasing it, so a woken waiter doesn't run
  // straight into a held mutex.
  template <typename Change>
  void Record(Change change) {
    {
      std::lock_guard lock(mutex_);
      change();
    }
    changed_.notify_all();
  }
  template <typename Done>
  bool WaitFor(Done done) {
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait, so a change recorded earlier is not missed.
    // The result is false when it still fails after 5 s.
    return changed_.wait_for(lock, kWaitLimit, done);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

// Collects log lines in order without their levels. Formatted lines pass through LogText, so both
// kinds land in one list, and the lock allows logging from the port's threads.
class FakeLog : public TSerCustomLogFile {
 public:
  void LogText(int32_t, const std::string& text) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(text);
  }
  void LogFmt(int32_t level, std::string_view format,
              std::initializer_list<plat::FormatArg> args) override {
    LogText(level, plat::Format(format, args));
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Shows how text arrived: a ReplaceSelection run is put in brackets and a PutChar character stands
// bare, so "[ab]\r[cd]" means two runs with a single character between them.
class FakeTerminal : public TSerTerminal {
 public:
  explicit FakeTerminal(Recorder& recorder) : recorder_(recorder) {}
  void SetKeyHook(KeyHook hook) override { hook_ = std::move(hook); }
  void ReplaceSelection(const std::string& text) override {
    recorder_.Record([&] { shown_ += "[" + text + "]"; });
  }
  void PutChar(char ch) override {
    recorder_.Record([&] { shown_ += ch; });
  }
  // What the edit would show; read under the recorder's wait.
  const std::string& Shown() const { return shown_; }
  // True means the edit shows the character itself, which is also the answer when no hook is set.
  bool Type(char ch) { return !hook_ || hook_(ch); }
  bool Hooked() const { return static_cast<bool>(hook_); }

 private:
  Recorder& recorder_;
  KeyHook hook_;
  std::string shown_;
};

class SerCommPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    // The test keeps its own slave descriptor open. It lets the test read the line settings, and
    // it keeps the pair alive so the master can still be read after the component has closed.
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slave_path_ = name;
    comm_.SetConfigFolder(folder_.Path());
    comm_.SetDeviceMap(ComDeviceMap({{2, slave_path_}}));
    // The rental counter's settings.
    comm_.SetBaudRate(9600);
    // The port is closed here, so the setters only store values and the device gets them at
    // opening.
    comm_.SetByteSize(8);
    comm_.SetParity(TParity::pNone);
    comm_.SetStopBits(TStopBits::sbOne);
    comm_.SetStreamProtocol(TStreamProtocol::spXonXoff);
    comm_.SetTimeoutWrite(100);
    comm_.SetComPort(TComPort::cpCOM2);
  }
  void TearDown() override {
    // Closing first stops the port's threads before the descriptors and the fixture's members go
    // away. A test that closed the master itself leaves -1 in master_.
    comm_.SetActive(false);
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }

  void WriteMaster(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the master receives within `limit`.
  std::string ReadMaster(std::chrono::milliseconds limit) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // The time left is worked out anew for each poll, so bytes arriving in pieces can't stretch
      // the limit. With no error the call lasts the whole limit, even if the expected bytes came
      // early.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd entry{master_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[64];
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

  TestFolder folder_;
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
  TSerComm comm_;
  // Declared after comm_ and so destroyed before it; the port must be closed by then, or a
  // callback could reach a dead recorder.
  Recorder recorder_;
};

TEST_F(SerCommPtyTest, CashDrawerByteAtCounterSettingsThenThreadsAndDeviceAreGone) {
  // The baselines are taken before opening, and threads still ending from earlier tests would
  // spoil the first one.
  const size_t threads_before = SettledThreadCount();
  const size_t descriptors_before = DescriptorCount();
  FakeLog log;
  comm_.SetLog(&log);
  // A plain int is enough, since SendChar calls OnAfterSend on the calling thread before it
  // returns.
  int sent = 0;
  comm_.OnAfterSend = [&](plat::TComponent* com) {
    EXPECT_EQ(com, &comm_);
    ++sent;
  };

  comm_.SetActive(true);
  ASSERT_TRUE(comm_.Active());
  // The two extra threads are the message thread and the event thread that StartThreads creates.
  EXPECT_EQ(ThreadCount(), threads_before + 2);
  termios tio;
  // Line settings belong to the terminal and not to a descriptor, so what the component set
  // through its own handle is visible through slave_.
  ASSERT_EQ(::tcgetattr(slave_, &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), B9600);
  EXPECT_EQ(::cfgetispeed(&tio), B9600);
  // CS8 alone under this mask means 8 data bits with no parity, one stop bit and no hardware flow
  // control.
  EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), tcflag_t{CS8});
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
  EXPECT_EQ(tio.c_cc[VSTART], 17);
  EXPECT_EQ(tio.c_cc[VSTOP], 19);
  // Without line editing, echo, signal characters and output processing, bytes pass through
  // unchanged.
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(comm_.GetDcb().XonLim, 10);
  EXPECT_EQ(comm_.BufferInSize(), 4096);

  comm_.SendChar(0x30);
  EXPECT_EQ(sent, 1);
  comm_.SetActive(false);

  EXPECT_FALSE(comm_.Active());
  // The count may lag behind the join for a moment, so it is polled, while descriptors are gone as
  // soon as the close returns.
  EXPECT_TRUE(ThreadCountSettlesTo(threads_before));
  EXPECT_EQ(DescriptorCount(), descriptors_before);
  // The byte had left before the close, and slave_ still holds the pair open, so the master can
  // read it now.
  EXPECT_EQ(ReadMaster(200ms), "0");
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"SerComm: The port COM2 succesful opened",
                                                   "SerComm: Try to send char 30h ...",
                                                   "SerComm: The port succesful closed"}));
  // The log is local to this test while comm_ lives on into TearDown, so it must be detached here.
  comm_.SetLog(nullptr);
}

TEST_F(SerCommPtyTest, StringsWaitForTheLineAndDataDoesNot) {
  int sent = 0;
  comm_.OnAfterSend = [&](plat::TComponent*) { ++sent; };
  comm_.SendString("closed");  // nothing while closed
  comm_.SetActive(true);
  comm_.SendString("");
  // An empty string returns before anything is written, so OnAfterSend does not fire for it
  // either.
  EXPECT_EQ(sent, 0);
  comm_.SendString("AT\r");
  EXPECT_EQ(sent, 1);
  const uint8_t data[] = {1, 2, 0x30};
  comm_.SendData(data, sizeof data);
  // SendData neither waits for the output to drain nor fires OnAfterSend, so the count stays at 1.
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(ReadMaster(200ms), std::string("AT\r\x01\x02\x30"));
}

TEST_F(SerCommPtyTest, ActiveFromTheFormOpensAfterLoadingOrShowsTheFailure) {
  // Collects the message boxes, so the failure text can be checked without a user.
  plat::HeadlessDialogs dialogs;
  comm_.BeginLoading();
  comm_.SetActive(true);
  EXPECT_TRUE(comm_.Active());  // remembered only
  comm_.EndLoading();
  EXPECT_TRUE(comm_.Active());
  comm_.SetActive(false);

  // The folder exists but the entry "gone" doesn't, so opening fails with the system's "No such
  // file or directory".
  comm_.SetDeviceMap(ComDeviceMap({{2, (folder_.Path() / "gone").string()}}));
  comm_.BeginLoading();
  comm_.SetActive(true);
  // No exception reaches the test: Loaded catches it and shows the stored open error in a box.
  comm_.EndLoading();
  EXPECT_FALSE(comm_.Active());
  ASSERT_EQ(dialogs.Boxes().size(), 1u);
  EXPECT_EQ(dialogs.Boxes()[0].text, "Device \"COM2\" Open Error !!!\rNo such file or directory");
  EXPECT_EQ(dialogs.Boxes()[0].type, plat::TMsgDlgType::mtError);
}

TEST_F(SerCommPtyTest, BaudRateChangesTheOpenPortAndTheDeviceIsExclusive) {
  comm_.SetActive(true);
  // SetDcb writes the changed block to the open handle, so no reopening is needed.
  comm_.SetBaudRate(19200);
  termios tio;
  ASSERT_EQ(::tcgetattr(slave_, &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), B19200);

  TSerComm second;
  second.SetDeviceMap(ComDeviceMap({{2, slave_path_}}));
  second.SetComPort(TComPort::cpCOM2);
  // The path is valid and the test's own slave_ was opened earlier; what refuses the second
  // component is comm_ holding the device.
  EXPECT_THROW(second.SetActive(true), plat::Exception);
  EXPECT_FALSE(second.Active());
}

TEST_F(SerCommPtyTest, MissingPortRaisesItsNameAndStaysClosed) {
  comm_.SetDeviceMap(ComDeviceMap({{5, (folder_.Path() / "no-such-device").string()}}));
  comm_.SetComPortNo(5);
  // Compared after the failed opening to show that it leaves no descriptor behind.
  const size_t descriptors_before = DescriptorCount();
  try {
    comm_.SetActive(true);
    // Reached only when the opening didn't raise; FAIL records that and returns from the test.
    FAIL() << "no exception";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), "Device \"COM5\" Open Error !!!\rNo such file or directory");
  }
  EXPECT_FALSE(comm_.Active());
  EXPECT_EQ(DescriptorCount(), descriptors_before);

  // A handler that clears the raise keeps the exception back.
  std::string reported;
  comm_.OnFatalError = [&](plat::TComponent*, uint32_t, uint32_t, const std::string& text,
                           bool& raise) {
    reported = text;
    raise = false;
  };
  // With the raise cleared, Open returns normally although the port stays closed, so the text
  // reaches only the handler.
  comm_.SetActive(true);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the system's own text open.
  EXPECT_EQ(reported.rfind("Device \"COM5\" Open Error !!!\r", 0), 0u);
}

TEST_F(SerCommPtyTest, ReceivedPatternFiresTheListEvent) {
  comm_.EventList().Add("OK");
  comm_.EventList().Add("ERR");
  comm_.SetEventListOnLine(true);
  int index = -1;
  int position = -1;
  int calls = 0;
  comm_.OnListEvent = [&](plat::TComponent*, int32_t i, TEventList& list) {
    // The event comes from one of the port's threads, so the results are written under the
    // recorder's lock.
    recorder_.Record([&] {
      index = i;
      position = list.Items(i).position;
      ++calls;
    });
  };
  comm_.SetActive(true);
  WriteMaster("xERRy");
  ASSERT_TRUE(recorder_.WaitFor([&] { return calls > 0; }));
  // Closing joins the threads, so the checks below can read the plain variables without the lock
  // and no further event can follow.
  comm_.SetActive(false);
  EXPECT_EQ(calls, 1);
  // Index 1 is "ERR", the second pattern added; "OK" at index 0 doesn't occur in the input.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(position, 3);
}

TEST_F(SerCommPtyTest, TerminalShowsReceivedTextAndSendsTypedKeys) {
  FakeTerminal terminal(recorder_);
  comm_.SetTerminal(&terminal);
  comm_.SetTerminalUsage(TTerminalUsage::tuBoth);
  EXPECT_TRUE(terminal.Hooked());
  comm_.SetActive(true);

  WriteMaster("ab\r\ncd");
  // The two runs arrive whole, the carriage return comes as a single character, and the line feed
  // isn't shown.
  ASSERT_TRUE(recorder_.WaitFor([&] { return terminal.Shown() == "[ab]\r[cd]"; }))
      << terminal.Shown();

  EXPECT_TRUE(terminal.Type('z'));  // sent, and echoed by the edit
  comm_.SetTerminalEcho(false);
  // With echo off the hook answers false, so the edit doesn't show the key, yet "y" is still sent,
  // as the next check proves.
  EXPECT_FALSE(terminal.Type('y'));
  EXPECT_EQ(ReadMaster(200ms), "zy");

  comm_.SetActive(false);
  // The terminal is local, so it is detached before it dies; detaching also takes its key hook
  // away.
  comm_.SetTerminal(nullptr);
  EXPECT_FALSE(terminal.Hooked());
}

TEST_F(SerCommPtyTest, LostDeviceEndsInTheErrorEventAndCloseStillJoins) {
  const size_t threads_before = SettledThreadCount();
  uint32_t sys_error = 0;
  comm_.OnCommError = [&](plat::TComponent*, uint32_t, uint32_t error, TComStateFlags, bool&) {
    // The loss is reported from a port thread, while the later SendChar can report on the test's
    // own thread; the recorder's lock covers both.
    recorder_.Record([&] { sys_error = error; });
  };
  comm_.SetActive(true);
  ::close(master_);
  // Keeps TearDown from closing the same descriptor number a second time.
  master_ = -1;
  ASSERT_TRUE(recorder_.WaitFor([&] { return sys_error != 0; }));
  // Once the master side is closed, reading the slave fails with EIO on Linux, and that code
  // reaches the handler unchanged.
  EXPECT_EQ(sys_error, static_cast<uint32_t>(EIO));

  comm_.SendChar('x');  // a write to the lost device is a communication error, not a hang
  comm_.SetActive(false);
  // Both threads must end even though the event thread had already met an error.
  EXPECT_TRUE(ThreadCountSettlesTo(threads_before));
}

TEST_F(SerCommPtyTest, NotificationsAndDataProcessorSeeOpenCloseAndReceivedBytes) {
  class Processor : public TSerCustomDataProcessor {
   public:
    explicit Processor(Recorder& recorder) : recorder_(recorder) {}
    // Opening and closing happen on the test's thread, so events needs no lock, unlike the
    // received bytes below.
    void AfterOpen() override { events += "open "; }
    void BeforeClose() override { events += "close "; }
    void ProcessReceived(const uint8_t* buffer, uint32_t count, uint32_t& flags) override {
      recorder_.Record([&] { received.append(reinterpret_cast<const char*>(buffer), count); });
      // Marks the bytes as consumed, which is why OnAfterReceive must not have fired by the end.
      flags |= kKeepFromAfterReceive;
    }
    std::string events;
    std::string received;

   private:
    Recorder& recorder_;
  };
  Processor processor(recorder_);
  comm_.SetDataProcessor(&processor);
  comm_.SetTraceStates(tsRxChar);
  bool after_receive = false;
  comm_.OnAfterReceive = [&](plat::TComponent*, const uint8_t*, uint32_t) { after_receive = true; };
  comm_.SetActive(true);
  WriteMaster("hello");
  ASSERT_TRUE(recorder_.WaitFor([&] { return processor.received == "hello"; }));
  comm_.SetActive(false);
  EXPECT_EQ(processor.events, "open close ");
  EXPECT_FALSE(after_receive);
  Processor replacement(recorder_);
  // Setting a new processor detaches the old one: its IO becomes null, and the next open and close
  // are seen only by the replacement.
  comm_.SetDataProcessor(&replacement);
  EXPECT_EQ(processor.IO(), nullptr);
  comm_.SetActive(true);
  comm_.SetActive(false);
  EXPECT_EQ(processor.events, "open close ");
  EXPECT_EQ(replacement.events, "open close ");
  comm_.SetDataProcessor(nullptr);
  EXPECT_EQ(replacement.IO(), nullptr);
}

TEST(SerCommSettingsTest, PropertyLimitsAndPortNumbers) {
  TSerComm comm;
  // Sizes outside 4 to 8 become 8 and not the nearest limit: 9 gives 8, and so does 3.
  comm.SetByteSize(9);
  EXPECT_EQ(comm.ByteSize(), 8);
  comm.SetByteSize(4);
  EXPECT_EQ(comm.ByteSize(), 4);
  comm.SetByteSize(3);
  EXPECT_EQ(comm.ByteSize(), 8);

  comm.SetComPort(TComPort::cpCOM3);
  comm.SetComPort(TComPort::cpCOMxx);
  EXPECT_EQ(comm.ComPortNo(), 3);
  EXPECT_EQ(comm.ComPort(), TComPort::cpCOM3);
  // Above 8 the enumeration has no name for the port, but the number and the device name still
  // carry it.
  comm.SetComPortNo(12);
  EXPECT_EQ(comm.ComPort(), TComPort::cpCOMxx);
  EXPECT_EQ(comm.DeviceName(), "COM12");

  comm.SetParity(TParity::pEven);
  EXPECT_NE(comm.GetDcb().Flags & kfParity, 0u);
  comm.SetParity(TParity::pNone);
  EXPECT_EQ(comm.GetDcb().Flags & kfParity, 0u);
  // This is the value the constructor sets, 100 ms for each byte written.
  EXPECT_EQ(comm.TimeoutWrite(), 100u);
  EXPECT_EQ(comm.ModemSignals(), 0);
}

TEST(SerCommStoredConfigTest, SavedConfigurationLoadsBackAndOtherSizesAreIgnored) {
  TestFolder folder;
  FakeLog log;
  TSerComm saved;
  saved.SetConfigFolder(folder.Path());
  saved.SetComPortNo(7);
  saved.SetBaudRate(38400);
  saved.SetStreamProtocol(TStreamProtocol::spHardware);
  saved.SetTimeoutRead(25);
  saved.SetLog(&log);
  saved.SaveConfig("Software\\Shop\\Drawer", "Port");
  // Each backslash in the key becomes a folder level, and the value is a file with ".value" added
  // to its name.
  EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Software/Shop/Drawer/Port.value"), 49u);

  TSerComm loaded;
  loaded.SetConfigFolder(folder.Path());
  // The component is closed, so the settings are only stored and no port 7 has to exist.
  loaded.LoadConfig("Software\\Shop\\Drawer", "Port");
  EXPECT_EQ(loaded.ComPortNo(), 7);
  EXPECT_EQ(loaded.GetDcb(), saved.GetDcb());
  EXPECT_EQ(loaded.TimeoutRead(), 25u);

  // One byte short of the 49 that LoadConfig accepts.
  folder.Put("Software/Shop/Short.value", std::string(48, '\x01'));
  TSerComm untouched;
  untouched.SetConfigFolder(folder.Path());
  untouched.SetLog(&log);
  const Dcb before = untouched.GetDcb();
  untouched.LoadConfig("Software\\Shop", "Short");
  EXPECT_EQ(untouched.ComPortNo(), 1);
  EXPECT_EQ(untouched.GetDcb(), before);
  // The second line comes from the ignored 48-byte value, since the component named loaded has no
  // log set.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"SerComm: Configuration was saved",
                                                   "SerComm: Configuration was loaded"}));

  try {
    // A key that climbs out of the folder makes the store raise, and LoadConfig replaces that
    // exception's text with its own message.
    untouched.LoadConfig("Software\\..\\..\\etc", "passwd");
    FAIL() << "no exception";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), "Error on load config information from registry");
  }
  untouched.SetLog(nullptr);
  saved.SetLog(nullptr);
}

// A pseudo-terminal has no modem lines, so DSR can't come on.
TEST_F(SerCommPtyTest, DeviceWithoutDsrFailsTheConnectionTest) {
  comm_.SetActive(true);
  try {
    comm_.TestConnection();
    FAIL() << "no exception";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(e.Message(), "Device Connect Initialization Error");
  }
  comm_.SetActive(false);
  std::string id = "old";
  // The port is closed before the call, opened for the check and closed again before the exception
  // leaves. The text was cleared first, so "old" is gone too.
  EXPECT_THROW(comm_.ReadPnPId(id), plat::Exception);
  EXPECT_EQ(id, "");
  EXPECT_FALSE(comm_.Active());
}

}  // namespace
}  // namespace ser
