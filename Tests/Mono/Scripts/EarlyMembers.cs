using HalvoEngine;

// What a behaviour's per-frame method does with the first members scripts get: moves its object
// along x by speed times the frame's delta time and logs where it is.
public static class EarlyMembers
{
    public static void Move(Component mover, float speed)
    {
        Transform transform = mover.transform;
        Vector3 position = transform.position;
        Vector3 step = new Vector3(1f, 0f, 0f) * (speed * Time.deltaTime);
        transform.position = new Vector3(position.x + step.x, position.y, position.z);
        Debug.Log("Mover: x = " + transform.position.x);
    }

    public static void LogNothing()
    {
        Debug.Log(null);
    }

    // Integer ranges drawn n times: the smallest and largest result seen.
    public static int[] RangeExtremes(int min, int max, int n)
    {
        int lowest = int.MaxValue, highest = int.MinValue;
        for (int i = 0; i < n; ++i)
        {
            int value = Random.Range(min, max);
            lowest = value < lowest ? value : lowest;
            highest = value > highest ? value : highest;
        }
        return new int[] { lowest, highest };
    }

    public static iPhoneTouch[] Touches()
    {
        return iPhoneInput.touches;
    }
}
