using HalvoEngine;

// Turns fingers into player pieces: a finger landing on the pitch gets a piece cloned from the
// template where its ray meets the pitch, and lifting the finger removes that finger's pieces.
public class FingerPlayerSpawner : MonoBehaviour
{
    public FingerPlayer playerPrefab;
    public Collider pitch;
    public int maxFingers = 4;
    // The ball as the last frame drew it, which is what a finger landing in this frame is put on.
    Transform ball;
    Vector3 drawnBall;

    // The script language's entry point, called once by name; the game needs nothing in it.
    void Main()
    {
    }

    void Update()
    {
        foreach (iPhoneTouch touch in iPhoneInput.touches)
        {
            if (touch.fingerId >= maxFingers)
                continue;
            iPhoneTouchPhase phase = touch.phase;
            if (phase == iPhoneTouchPhase.Began)
            {
                Ray ray = Camera.primary.ScreenPointToRay(touch.position);
                RaycastHit hit;
                if (pitch.Raycast(ray, out hit, 100.0f))
                {
                    FingerPlayer piece = (FingerPlayer)Instantiate(playerPrefab, hit.point, Quaternion.identity);
                    piece.fingerId = touch.fingerId;
                    if (ball != null)
                        piece.SawTheBallAt(drawnBall);
                }
            }
            else if (phase == iPhoneTouchPhase.Ended || phase == iPhoneTouchPhase.Canceled)
            {
                foreach (FingerPlayer piece in FindObjectsOfType(typeof(FingerPlayer)))
                {
                    if (piece.fingerId == touch.fingerId)
                        piece.Remove();
                }
            }
        }
    }

    // After every script has moved what it moves this frame: the ball stands where it is drawn.
    void LateUpdate()
    {
        if (ball == null)
        {
            GameObject found = GameObject.FindGameObjectWithTag(GameTexts.BallTag);
            if (found == null)
                return;
            ball = found.transform;
        }
        drawnBall = ball.position;
    }

    // A goal switches spawning off: every piece goes, also those of fingers still down.
    void OnDisable()
    {
        foreach (FingerPlayer piece in FindObjectsOfType(typeof(FingerPlayer)))
            piece.Remove();
    }
}
