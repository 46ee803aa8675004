// Runs @supabase/auth-js against the local auth server (see auth_js_yardstick.sh).
// usage: node auth_js_yardstick.cjs <server address> <publishable key>
const { GoTrueClient } = require('@supabase/auth-js')

const [address, key] = process.argv.slice(2)
const memory = new Map()
const client = new GoTrueClient({
  url: `${address}/auth/v1`,
  headers: { apikey: key },
  autoRefreshToken: false,
  persistSession: true,
  storage: {
    getItem: (name) => memory.get(name) ?? null,
    setItem: (name, value) => void memory.set(name, value),
    removeItem: (name) => void memory.delete(name),
  },
})

let failures = 0
function check(step, condition, detail) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${step}${detail ? ` (${detail})` : ''}`)
  if (!condition) failures += 1
}

async function main() {
  const email = `yardstick-${Date.now()}@example.co`
  const password = 'yardstick-pass1'

  const signUp = await client.signUp({ email, password })
  check('sign-up is confirmed at once and signs in', !signUp.error && signUp.data.session?.user?.email === email,
        signUp.error?.message)

  const taken = await client.signUp({ email, password })
  check('a second sign-up is refused', taken.error?.code === 'user_already_exists', taken.error?.code)

  const wrong = await client.signInWithPassword({ email, password: 'not-the-password1' })
  check('a wrong password is refused', wrong.error?.code === 'invalid_credentials' && wrong.error?.status === 400,
        `${wrong.error?.status} ${wrong.error?.code}`)

  const signIn = await client.signInWithPassword({ email, password })
  const session = signIn.data.session
  check('sign-in', !signIn.error && !!session?.access_token && session.expires_in > 0, signIn.error?.message)

  const user = await client.getUser(session.access_token)
  check('the access token names the user', user.data.user?.email === email, user.error?.message)

  const refreshed = await client.refreshSession({ refresh_token: session.refresh_token })
  check('refresh', !refreshed.error && refreshed.data.session?.refresh_token !== session.refresh_token,
        refreshed.error?.message)

  const reused = await client.refreshSession({ refresh_token: session.refresh_token })
  check('a reused refresh token is refused', reused.error?.status === 400 && reused.error?.code === 'refresh_token_already_used',
        `${reused.error?.status} ${reused.error?.code}`)

  const again = await client.signInWithPassword({ email, password })
  check('sign-in again', !again.error, again.error?.message)
  const signOut = await client.signOut()
  check('sign-out', !signOut.error, signOut.error?.message)
  const after = await client.getUser(again.data.session.access_token)
  // The server answers session_not_found, which the client reports as its missing-session error.
  check('the signed-out session is gone at the server', after.error?.name === 'AuthSessionMissingError',
        after.error?.name)
  const stale = await client.refreshSession({ refresh_token: again.data.session.refresh_token })
  check('its refresh token is refused', !!stale.error, stale.error?.code)
}

main()
  .catch((error) => {
    console.log(`FAIL unexpected: ${error?.stack ?? error}`)
    failures += 1
  })
  .finally(() => {
    console.log(failures === 0 ? 'all steps passed' : `${failures} step(s) failed`)
    process.exit(failures === 0 ? 0 : 1)
  })
