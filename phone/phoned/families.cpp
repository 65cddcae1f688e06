// Every family of phoned, set up before the loop starts (one line each).
namespace families {

void InitCore();
void InitProcesses();
void InitNamed();
void InitWindows();

void InitAll() {
  InitCore();
  InitProcesses();
  InitNamed();
  InitWindows();
}

}  // namespace families
