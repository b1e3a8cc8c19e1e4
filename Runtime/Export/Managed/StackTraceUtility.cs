using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace HalvoEngine
{
// Turns managed stack traces and exceptions into the text the engine's log prints: one frame a
// line, "Class:Method(Parameters) (at path:line)", innermost first, with paths inside the
// project relative to it. The engine reads the "(at path:line)" of the frames to point its log
// entry at the script line that threw.
public static class StackTraceUtility
{
    static string projectFolder = "";

    // Outermost frames that belong to the runtime's calling machinery.
    static readonly string[] kPlumbingFrames = { "System.Object:runtime_invoke", "(wrapper", "System.Reflection." };
    // Outermost frames of the engine's own logging and reporting.
    static readonly string[] kEngineFrames =
    {
        "HalvoEngine.StackTraceUtility:", "HalvoEngine.SetupCoroutine:", "HalvoEngine.Debug:",
        "HalvoEngine.MonoBehaviour:print", "HalvoEngine.AttributeHelperEngine:",
    };
    // Frames of an exception's own trace that only show how the runtime made the call.
    static readonly string[] kDroppedFrameStarts = { "at (wrapper " };
    static readonly string[] kDroppedFrameTexts = { "System.Reflection.", "System.RuntimeType.InvokeMember", "System.Type.InvokeMember" };

    public static void SetProjectFolder(string folder)
    {
        projectFolder = folder == null ? "" : folder;
        if (projectFolder.Length > 0)
            projectFolder += "/";
    }

    public static string ExtractStackTrace()
    {
        return ExtractFormattedStackTrace(new StackTrace(1, true));
    }

    public static string ExtractStringFromException(object exception)
    {
        Exception thrown = (Exception)exception;
        Exception reported = thrown.InnerException != null ? thrown.InnerException : thrown;
        string message = reported.Message == null ? "" : reported.Message;
        string trace = reported.StackTrace == null ? "" : reported.StackTrace;
        StringBuilder text = new StringBuilder(trace.Length + message.Length + 100);
        text.Append(reported.GetType().Name);
        if (message.Trim().Length != 0)
        {
            text.Append(": ");
            text.Append(message);
        }
        if (message.IndexOf('\n') >= 0)
            text.Append('\n');
        text.Append('\n');
        for (Exception e = thrown; e != null; e = e.InnerException)
            text.Append(CleanExceptionTrace(e.StackTrace));
        text.Append(ExtractFormattedStackTrace(new StackTrace(1, true)));
        return text.ToString();
    }

    static string ExtractFormattedStackTrace(StackTrace trace)
    {
        StringBuilder text = new StringBuilder(255);
        for (int i = 0; i < trace.FrameCount; i++)
        {
            StackFrame frame = trace.GetFrame(i);
            MethodBase method = frame.GetMethod();
            if (method == null || method.DeclaringType == null)
                continue;
            text.Append(method.DeclaringType.FullName);
            text.Append(':');
            text.Append(method.Name);
            text.Append('(');
            ParameterInfo[] parameters = method.GetParameters();
            for (int p = 0; p < parameters.Length; p++)
            {
                if (p > 0)
                    text.Append(',');
                text.Append(parameters[p].ParameterType.Name);
            }
            text.Append(')');
            string file = frame.GetFileName();
            if (file != null && file.Length > 0)
            {
                text.Append(" (at ");
                text.Append(WithoutProjectFolder(file));
                text.Append(':');
                text.Append(frame.GetFileLineNumber());
                text.Append(')');
            }
            text.Append('\n');
        }
        List<string> lines = new List<string>(text.ToString().Split('\n'));
        TrimTrailingLines(lines);
        return JoinLines(lines);
    }

    // The runtime writes "  at Class.Method (Parameters) [0x0001c] in path:line"; the log reads
    // "Class:Method(Parameters) (at path:line)".
    static string CleanExceptionTrace(string trace)
    {
        if (trace == null)
            return "";
        List<string> lines = new List<string>();
        foreach (string raw in trace.Split('\n'))
        {
            string line = raw.Trim();
            if (line.Length == 0 || IsDroppedFrame(line))
                continue;
            line = RewriteFrame(line);
            if (projectFolder.Length > 0)
                line = line.Replace(projectFolder, "");
            lines.Add(line);
        }
        TrimTrailingLines(lines);
        return JoinLines(lines);
    }

    static bool IsDroppedFrame(string line)
    {
        foreach (string start in kDroppedFrameStarts)
        {
            if (line.StartsWith(start, StringComparison.Ordinal))
                return true;
        }
        foreach (string text in kDroppedFrameTexts)
        {
            if (line.IndexOf(text, StringComparison.Ordinal) >= 0)
                return true;
        }
        return false;
    }

    static string RewriteFrame(string line)
    {
        if (line.StartsWith("at ", StringComparison.Ordinal))
            line = line.Substring(3);
        string location = null;
        int offset = line.IndexOf(" [0x", StringComparison.Ordinal);
        if (offset < 0)
            offset = line.IndexOf(" <0x", StringComparison.Ordinal);
        string head = offset >= 0 ? line.Substring(0, offset) : line;
        int at = line.LastIndexOf("> in ", StringComparison.Ordinal);
        if (at < 0)
            at = line.LastIndexOf("] in ", StringComparison.Ordinal);
        if (at >= 0)
        {
            location = line.Substring(at + 5);
            // Code without symbols has no file: "<filename unknown>:0" or the image's identity.
            if (location.StartsWith("<", StringComparison.Ordinal))
                location = null;
        }
        int open = head.IndexOf(" (", StringComparison.Ordinal);
        if (open >= 0)
        {
            int dot = head.LastIndexOf('.', open);
            string name = head.Substring(0, open);
            if (dot > 0)
                name = head.Substring(0, dot) + ":" + head.Substring(dot + 1, open - dot - 1);
            head = name + head.Substring(open + 1);
        }
        if (location == null)
            return head;
        return head + " (at " + location + ")";
    }

    static string WithoutProjectFolder(string path)
    {
        if (projectFolder.Length > 0 && path.StartsWith(projectFolder, StringComparison.Ordinal))
            return path.Substring(projectFolder.Length);
        return path;
    }

    static void TrimTrailingLines(List<string> lines)
    {
        while (lines.Count > 0)
        {
            string last = lines[lines.Count - 1];
            if (last.Length != 0 && !StartsWithAny(last, kPlumbingFrames) && !StartsWithAny(last, kEngineFrames))
                break;
            lines.RemoveAt(lines.Count - 1);
        }
    }

    static bool StartsWithAny(string line, string[] starts)
    {
        foreach (string start in starts)
        {
            if (line.StartsWith(start, StringComparison.Ordinal))
                return true;
        }
        return false;
    }

    // Every line ends in a line feed.
    static string JoinLines(List<string> lines)
    {
        StringBuilder text = new StringBuilder();
        foreach (string line in lines)
        {
            text.Append(line);
            text.Append('\n');
        }
        return text.ToString();
    }
}
}
