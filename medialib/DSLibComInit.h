// COM initialisation of one thread for the length of a scope: the wanted
// apartment model, else the other one when the thread already lives there.
#pragma once

class CDSLibComInit {
public:
    // model: 0 multithreaded, 2 apartment-threaded.
    explicit CDSLibComInit(int model);
    ~CDSLibComInit();
    CDSLibComInit(const CDSLibComInit&) = delete;
    CDSLibComInit& operator=(const CDSLibComInit&) = delete;

    bool IsInitialized() const { return m_initialized; }
    // The model obtained, -1 when none.
    int GetModel() const { return m_model; }

private:
    bool m_initialized = true;
    int m_model = -1;
};
