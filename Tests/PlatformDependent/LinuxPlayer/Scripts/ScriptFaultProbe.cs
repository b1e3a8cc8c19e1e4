using System;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Threading;
using HalvoEngine;

// Raises the fault that SCRIPT_FAULT_PROBE names, "FAULT WHERE": in Update of its second frame on
// the main thread ("main") or on a thread it starts and joins there ("thread"), or as its instance
// is made ("constructor", which the data builder does). A fault the runtime turns into an
// exception is caught and named in the log, and the frames go on; any other ends the process.
// "runtime-state-dump" is no fault: the runtime collects every thread's stack, as its own crash
// report does, by signalling each of them.
public class ScriptFaultProbe : MonoBehaviour
{
    const int kReadWriteExecute = 7;
    const int kPrivateAnonymous = 0x22;

    [DllImport("libc")]
    static extern IntPtr mmap(IntPtr address, UIntPtr length, int protection, int flags, int file, IntPtr offset);

    [DllImport("libc")]
    static extern void abort();

    delegate void NativeCode();

    // Read from fields, so that the compiler folds none of the faulting operations away.
    static int zero = 0;
    static int minusOne = -1;
    static int smallest = int.MinValue;
    static string missing = null;

    int frames;
    string caught;

    public ScriptFaultProbe()
    {
        string[] order = Order();
        if (order[1] == "constructor")
            Catch(order[0]);
    }

    static string[] Order()
    {
        string order = Environment.GetEnvironmentVariable("SCRIPT_FAULT_PROBE");
        string[] words = order != null ? order.Split(' ') : new string[0];
        return words.Length == 2 ? words : new string[] {"", ""};
    }

    void Update()
    {
        ++frames;
        string[] order = Order();
        if (frames == 2 && order[1] == "main")
            Catch(order[0]);
        if (frames == 2 && order[1] == "thread")
        {
            Thread thread = new Thread(() => Catch(order[0]));
            thread.Start();
            thread.Join();
        }
        if (frames == 2 && caught != null)
            Debug.Log("ScriptFaultProbe: caught " + caught);
        if (frames == 4)
            Debug.Log("ScriptFaultProbe: frame 4 ran");
    }

    void Catch(string fault)
    {
        try
        {
            Raise(fault);
        }
        catch (Exception exception)
        {
            caught = exception.GetType().Name;
        }
    }

    static int Recurse(int depth)
    {
        return Recurse(depth + 1) + 1;
    }

    // A frame of several pages, which the runtime's code enters by moving the stack pointer first.
    unsafe struct WideFrame
    {
        public fixed byte bytes[9000];
    }

    static unsafe int RecurseWide(int depth)
    {
        WideFrame frame;
        frame.bytes[depth % 9000] = 1;
        return RecurseWide(depth + 1) + frame.bytes[0];
    }

    // The end of the main thread's stack mapping: the first address above its top.
    static long MainStackEnd()
    {
        foreach (string line in File.ReadAllLines("/proc/self/maps"))
        {
            if (line.EndsWith("[stack]"))
                return long.Parse(line.Substring(line.IndexOf('-') + 1, line.IndexOf(' ') - line.IndexOf('-') - 1), NumberStyles.HexNumber);
        }
        return 0;
    }

    // Reads up the stack from a small buffer on it, a page at a time, past the stack's top.
    static unsafe int ReadUpPastStackalloc()
    {
        byte* p = stackalloc byte[16];
        int sum = 0;
        for (int k = 1; k < 64; ++k)
            sum += p[k * 4096];
        return sum;
    }

    static void Raise(string fault)
    {
        int result = 0;
        if (fault == "illegal-instruction")
        {
            // ud2, in a page of its own, reached through a delegate as any native code is.
            IntPtr code = mmap(IntPtr.Zero, (UIntPtr)4096u, kReadWriteExecute, kPrivateAnonymous, -1, IntPtr.Zero);
            Marshal.WriteByte(code, 0, 0x0F);
            Marshal.WriteByte(code, 1, 0x0B);
            NativeCode call = (NativeCode)Marshal.GetDelegateForFunctionPointer(code, typeof(NativeCode));
            call();
        }
        else if (fault == "wild-read")
            result = Marshal.ReadInt32(new IntPtr(0x12345678));
        else if (fault == "non-canonical-read")
            result = Marshal.ReadInt32(new IntPtr(long.MinValue));
        else if (fault == "null-read")
            result = missing.Length;
        else if (fault == "divide-by-zero")
            result = 1 / zero;
        else if (fault == "int-min-by-minus-one")
            result = smallest / minusOne;
        else if (fault == "stack-overflow")
            result = Recurse(0);
        else if (fault == "stack-overflow-wide-frames")
            result = RecurseWide(0);
        else if (fault == "read-past-stack-top")
            result = Marshal.ReadByte(new IntPtr(MainStackEnd() + 8));
        else if (fault == "read-up-past-stackalloc")
            result = ReadUpPastStackalloc();
        else if (fault == "abort")
            abort();
        else if (fault == "runtime-state-dump")
        {
            Type runtime = Type.GetType("Mono.Runtime");
            BindingFlags any = BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;
            runtime.GetMethod("DumpStateTotal", any).Invoke(null, null);
        }
        if (result == 1)
            Debug.Log("ScriptFaultProbe: read 1");
    }
}
