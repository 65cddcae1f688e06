// Every family of phoned, set up before the loop starts (one line each).
namespace families {

void InitCore();
void InitProcesses();
void InitWindows();

void InitAll() {
  InitCore();
  InitProcesses();
  InitWindows();
}

}  // namespace families
