// Whether the library's threads may still enter the interpreter. Once the
// interpreter has begun to shut down, a thread that asks for the GIL may be
// ended in the middle of the library; listener and completion calls are
// then dropped instead.
#ifndef TARN_PYTHON_PYTHON_ALIVE_H_
#define TARN_PYTHON_PYTHON_ALIVE_H_

namespace tarn::py {

bool PythonAlive();
// Called by the module's exit handler, before the interpreter shuts down.
void MarkPythonEnding();

}  // namespace tarn::py

#endif  // TARN_PYTHON_PYTHON_ALIVE_H_
